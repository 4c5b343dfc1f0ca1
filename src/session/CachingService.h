#pragma once

#include "core/Export.h"
#include "core/di/Container.h"
#include "core/di/Injected.h"
#include "logging/SUILoggerService.h"
#include "model/ChatMessage.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace mivora {

class Storage;

// The message list of each chat thread on disk: one file of the store per
// thread, named by the thread id through the store's key encoding, holding the
// JSON array of the messages' cache form. A `user` scope (userScope()) keeps
// each user's lists apart: the same thread of two users is two files, and a
// list is read back only under the scope it was saved with. Log lines name
// the thread alone.
//
// A thread's list that load() or preload() read is also held in memory; a save
// of such a thread then writes only when the list differs from the held one
// (else StorageError nonmutated) and the held list becomes the saved one. So
// the held list is always what the file holds: after load(L0), save(L1),
// save(L1) the second save is nonmutated (the file already holds L1), and
// after load(L0), save(L1), save(L0) the file is written back to L0 (were the
// held list left at L0, that save would be nonmutated and the file would keep
// L1). The lock guards that memory map alone: files are read and written
// outside it.
//
// Lists handed out are copies that share no object with what is held. Any
// thread; the caller serialises the saves of one thread (MessageCacheWriter
// does). Own it by std::shared_ptr (preload's later step needs it).
class MIVORA_EXPORT CachingService : public std::enable_shared_from_this<CachingService>
{
public:
    using Messages = QList<std::shared_ptr<ChatMessage>>;
    // What a service takes and gives, as the store and the upload declare it:
    // a thread id in, its message list out.
    using Input = QString;
    using Output = Messages;

    explicit CachingService(std::shared_ptr<Storage> decoratee);
    // Over Storage::shared().
    CachingService();
    virtual ~CachingService();
    CachingService(const CachingService &) = delete;
    CachingService &operator=(const CachingService &) = delete;

    // The process's cache, created on first use (any thread).
    static std::shared_ptr<CachingService> shared();

    const std::shared_ptr<Storage> &decoratee() const { return m_decoratee; }

    // The thread's list: the held one, else the stored one (then held). Throws
    // the store's error (a missing file included).
    virtual Messages load(const QString &threadId, const QString &user = {});
    // Forgets every held list, then empties the store. Throws the store's error
    // (the held lists are gone all the same).
    virtual void removeAll();
    // The stored list; never throws. An empty or unreadable file is logged
    // ("preload Error description: ") and gives what a plain read gives (an
    // empty list, or nothing); later, on the GUI thread, the held list becomes
    // that result, or is dropped when there is none.
    virtual Messages preload(const QString &threadId, const QString &user = {});
    // Writes the thread's list. Throws StorageError nonmutated when the held
    // list equals it, or the store's and encoder's errors (logged "Save Chat
    // error "); the held list is then unchanged. Given `since` (a clears()
    // count), nothing is written when removeAll() ran after it: what was
    // cleared does not come back.
    virtual void save(const Messages &messages, const QString &threadId, const QString &user = {},
        std::optional<quint64> since = std::nullopt);
    // How many times removeAll() has run. Never waits.
    quint64 clears() const;

    // Whether a list is held for the thread.
    bool holds(const QString &threadId, const QString &user = {}) const;

    // The scope of one user: a digest, so that the user cannot be read from it.
    static QString userScope(const QString &userId);
    // The store's key of a thread's list within a scope (the thread id without one).
    static QString storeKey(const QString &threadId, const QString &user);

private:
    struct Held
    {
        Messages messages;
        // The bytes last written or read for the list, once known.
        std::optional<QByteArray> bytes;
    };

    QByteArray encode(const Messages &messages) const;
    // The stored list, decoded from the file's bytes (fresh objects).
    Messages readStored(const QString &key) const;

    void keep(const QString &threadId, std::optional<Held> held);

    Injected<ChatLogger> log {&keys::keychain};
    mutable std::mutex m_lock;
    // Held shared by a save from its check of `m_clears` to its write, and
    // alone by removeAll(): a save that began before a clear ends before it
    // or writes nothing.
    mutable std::shared_mutex m_clearing;
    // Changed under `m_clearing` alone; read without it (no wait behind a clear).
    std::atomic<quint64> m_clears = 0;
    QHash<QString, Held> m_cache;
    std::shared_ptr<Storage> m_decoratee;
};

namespace keys {
// The process's message cache (shared scope).
MIVORA_EXPORT Factory<std::shared_ptr<CachingService>> cache(Container &container = Container::shared());
} // namespace keys

} // namespace mivora
