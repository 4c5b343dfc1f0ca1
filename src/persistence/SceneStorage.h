#pragma once

#include "core/Export.h"
#include "persistence/StorageCodable.h"

#include <QObject>
#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

namespace mivora {

// Every write or removal made through any SceneStorage of the process, as
// the place written (SceneStorage::place): storages over the same settings file
// and scene see each other's writes. GUI thread.
class MIVORA_EXPORT SceneStorageChanges : public QObject
{
    Q_OBJECT

public:
    static SceneStorageChanges &shared();

Q_SIGNALS:
    void changed(const QString &place);
};

// View state of one scene (the entry view's "sessions" and "threads"), kept as
// texts in the application's settings under "SceneStorage/<scene>/<key>".
// Codable values are stored in their StorageCodable text form; a text that does
// not decode reads as the caller's default. Each write and removal is told on
// SceneStorageChanges. Use from one thread (the GUI thread).
class MIVORA_EXPORT SceneStorage
{
public:
    // The application's standard settings.
    explicit SceneStorage(QString scene = QStringLiteral("main"));
    // Given settings (tests, or a host's own file).
    SceneStorage(QString scene, std::shared_ptr<QSettings> settings);

    std::optional<QString> text(const QString &key) const;
    void setText(const QString &key, const QString &text);
    void remove(const QString &key);
    // Where `key` is kept: the settings file and the key's path in it.
    QString place(const QString &key) const;

    template<class T> T value(const QString &key, T defaultValue) const requires Decodable<T>
    {
        const std::optional<QString> stored = text(key);
        if (!stored)
            return defaultValue;
        std::optional<T> decoded = StorageCodable::fromRawValue<T>(*stored);
        return decoded ? std::move(*decoded) : std::move(defaultValue);
    }
    template<class T> void setValue(const QString &key, const T &value) requires Encodable<T>
    {
        setText(key, StorageCodable::rawValue(value));
    }

private:
    QString path(const QString &key) const;

    QString m_scene;
    std::shared_ptr<QSettings> m_settings;
};

} // namespace mivora
