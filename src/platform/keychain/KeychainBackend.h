#pragma once

#include "core/Export.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace mivora {

// Which items an operation addresses. Items of a backend belong to the library's
// own schema; nothing outside it is ever read or deleted. An absent access group
// matches items of every group (and a new item is then created without a group);
// a present one matches only items of that group.
struct MIVORA_EXPORT KeychainQuery
{
    QString service;
    std::optional<QString> accessGroup;
    QString account;
};

// The outcome of a read: `unavailable` when the store cannot answer (no secret
// service, a locked collection); such an answer must not be remembered as "absent".
struct MIVORA_EXPORT KeychainRead
{
    enum class Status { found, notFound, unavailable };
    Status status = Status::notFound;
    QByteArray data;

    bool found() const { return status == Status::found; }
};

// Storage of small secrets as items with a service, an account and an optional
// access group. Calls are synchronous and may come from any thread; an
// implementation serialises them itself. A backend never prompts the user and
// never falls back to storing anything in the clear.
class MIVORA_EXPORT KeychainBackend
{
public:
    virtual ~KeychainBackend();

    // The value of the first matching item.
    virtual KeychainRead read(const KeychainQuery &query) = 0;
    // A persistent reference to the first matching item (not its value).
    virtual KeychainRead reference(const KeychainQuery &query) = 0;
    // Replaces the value of a matching item (its other attributes stay), or adds
    // a new item. False when nothing was stored.
    virtual bool write(const KeychainQuery &query, const QByteArray &value) = 0;
    // Deletes every matching item; false when none was deleted.
    virtual bool remove(const KeychainQuery &query) = 0;
    // Deletes every item of the service (and of the access group, when given);
    // false when none was deleted.
    virtual bool removeAll(const QString &service, const std::optional<QString> &accessGroup) = 0;
    // Whether the store is there at all (the system one: a Secret Service on the
    // session bus). A store that is there may still refuse a write (locked).
    virtual bool isAvailable() { return true; }

    // The backend every wrapper without one of its own uses: the system secret
    // service behind an in-memory write-through cache. Any thread.
    static std::shared_ptr<KeychainBackend> shared();
    // Replaces the process-wide backend (tests use an in-memory one). Any thread.
    static void setShared(std::shared_ptr<KeychainBackend> backend);
};

} // namespace mivora
