#pragma once

#include "core/Export.h"

#include <QObject>
#include <QString>

#include <optional>

namespace mivora {

// Who the host has signed in: the user of the shared entry object's chat
// client, told by the SDK layer whenever it changes. A change to another user
// is a switch: every chat state of another user ends its connection and its
// publishing (ChatModel).
//
// GUI thread only.
class MIVORA_EXPORT SignedInUser : public QObject
{
    Q_OBJECT

public:
    // The one record, made on first use.
    static SignedInUser &shared();

    const std::optional<QString> &userId() const { return m_userId; }
    // Records the user; emits switched() when it differs from the one held
    // (also from none).
    void set(const QString &userId);
    // Whether another user than `userId` is signed in now.
    bool isSwitchedAwayFrom(const QString &userId) const { return m_userId && *m_userId != userId; }

Q_SIGNALS:
    void switched();

private:
    SignedInUser() = default;

    std::optional<QString> m_userId;
};

} // namespace mivora
