#pragma once

#include "core/Export.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace mivora {

// The captions of pressed server buttons, by postback value: a memory copy in front
// of the keychain (Keychain::Keys::caption), so views never wait on the keychain.
// A miss is read on a worker; a store lands in memory at once and in the keychain on
// a worker. One object for the process; GUI thread only.
class MIVORA_EXPORT ButtonCaptions : public QObject
{
    Q_OBJECT

public:
    static ButtonCaptions &shared();

    // Absent: not known yet (load() reads it); a known value, possibly "no caption".
    std::optional<std::optional<QString>> cached(const QString &value) const;
    // Reads the keychain item on a worker unless known or being read; `loaded` follows.
    void load(const QString &value);
    void store(const QString &value, const QString &caption);
    // Forgets every known caption (the keychain keeps them).
    void clear();

Q_SIGNALS:
    void loaded(const QString &value);

private:
    ButtonCaptions() = default;
    QHash<QString, std::optional<QString>> m_known;
    QSet<QString> m_reading;
    // Bumped by clear(): a read started before it is dropped.
    quint64 m_generation = 0;
};

} // namespace mivora
