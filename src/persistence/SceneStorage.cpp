/*
 * Keeps texts for one scene in a settings store, under paths such as "SceneStorage/main/threads".
 * A write or removal changes the settings first and then emits the place on the one shared changes
 * object, so a listener that reads at once gets the new state.
 */
#include "persistence/SceneStorage.h"

namespace mivora {

SceneStorageChanges &SceneStorageChanges::shared()
{
    // Never deleted, so it can still be used while other static objects are destroyed at exit.
    static auto *changes = new SceneStorageChanges;
    return *changes;
}

SceneStorage::SceneStorage(QString scene)
    : SceneStorage(std::move(scene), std::make_shared<QSettings>())
{ }

SceneStorage::SceneStorage(QString scene, std::shared_ptr<QSettings> settings)
    : m_scene(std::move(scene))
    , m_settings(std::move(settings))
{ }

QString SceneStorage::path(const QString &key) const
{
    return QStringLiteral("SceneStorage/") + m_scene + QLatin1Char('/') + key;
}

std::optional<QString> SceneStorage::text(const QString &key) const
{
    const QVariant stored = m_settings->value(path(key));
    // A missing key gives an invalid variant; a value of another type is also absent, not
    // converted.
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

QString SceneStorage::place(const QString &key) const
{
    return m_settings->fileName() + QLatin1Char('\n') + path(key);
}

void SceneStorage::setText(const QString &key, const QString &text)
{
    m_settings->setValue(path(key), text);
    Q_EMIT SceneStorageChanges::shared().changed(place(key));
}

void SceneStorage::remove(const QString &key)
{
    m_settings->remove(path(key));
    Q_EMIT SceneStorageChanges::shared().changed(place(key));
}

} // namespace mivora

#include "moc_SceneStorage.cpp"
