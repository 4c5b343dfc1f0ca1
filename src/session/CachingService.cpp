/*
 * Keeps each thread's message list in a Storage and holds lists in memory to spot saves that would
 * change nothing. load() answers from memory first, preload() goes straight to the file, and
 * save() encodes the list, compares it with the held one, writes, then updates memory. Two locks
 * divide the work: `m_lock` covers brief access to the map, while `m_clearing` keeps saves and
 * removeAll() apart for as long as the store is being written. Where both are needed, `m_clearing`
 * is taken first. The clear count lets a save notice that its list predates a clear.
 */
#include "session/CachingService.h"

#include "core/CollectionDifference.h"
#include "core/Iso8601_p.h"
#include "core/MainThread.h"
#include "logging/LogEvent.h"
#include "network/ClientError.h"
#include "persistence/Storage.h"
#include "session/MessageSnapshot.h"
#include "json/Decoder.h"
#include "json/JSON.h"
#include "json/ValueDescription.h"

#include <QCryptographicHash>
#include <QFuture>
#include <QScopeGuard>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

namespace mivora {

namespace {

QString threadLine(const QString &threadId)
{
    return QStringLiteral("Local chat data for thread: ") + threadId;
}

// Serves insertions and removals alike. Only position and `mid` are listed, so message contents
// stay out of the log.
boost::json::array changesOf(const auto &changes)
{
    boost::json::array list;
    for (const auto &change : changes) {
        list.push_back(boost::json::object {
            {"offset", change.offset},
            {"mid", change.element->mid.toStdString()},
        });
    }
    return list;
}

QString describe(const CollectionDifference<std::shared_ptr<ChatMessage>> &difference)
{
    return dictionaryDescription(boost::json::object {
        {"insertions", changesOf(difference.insertions)},
        {"removals", changesOf(difference.removals)},
    });
}

// A long list is decoded in slices on the thread pool (this thread takes the
// last one); the order is kept and the first failing element fails the list.
CachingService::Messages decodeMessages(const JSON &document, const JSONDecoder &decoder)
{
    constexpr qsizetype sliceSize = 1000;
    const boost::json::value &root = document.object();
    const qsizetype count = root.is_array() ? qsizetype(root.get_array().size()) : 0;
    // One slice per full 1000 messages, capped by the thread count. Lists under 2000 are decoded
    // right here, and so is a root that is no array, which counts as 0. With 3500 messages and 8
    // threads there are 3 slices.
    const qsizetype slices = std::min<qsizetype>(count / sliceSize, std::max(1, QThread::idealThreadCount()));
    if (slices < 2)
        return decoder.decode<CachingService::Messages>(document);

    const boost::json::array &array = root.get_array();
    const DecoderOptions options {decoder.dateDecodingStrategy};
    CachingService::Messages messages(count);
    // The list is sized up front and its pointer taken once, so the slices write to separate
    // elements without a lock and without touching the QList itself.
    std::shared_ptr<ChatMessage> *decoded = messages.data();
    QList<std::exception_ptr> failures(slices);
    const auto decodeSlice = [&](qsizetype slice) {
        // Multiplying before dividing makes the ranges meet without gap or overlap: 3500 in 3
        // slices gives 0-1166, 1166-2333 and 2333-3500, each end excluded.
        const qsizetype begin = count * slice / slices;
        const qsizetype end = count * (slice + 1) / slices;
        try {
            for (qsizetype i = begin; i < end; ++i) {
                // Carries the index within the whole list, not within the slice.
                const detail::PathLink link {nullptr, nullptr, 0, i};
                decoded[i] = Coding<std::shared_ptr<ChatMessage>>::decode(
                    Decoder(&document, &array[size_t(i)], &link, &options));
            }
        } catch (...) {
            // The slice stops at its first bad element and leaves the rest null; such a list is
            // never returned.
            failures[slice] = std::current_exception();
        }
    };
    QList<QFuture<void>> running;
    for (qsizetype slice = 0; slice + 1 < slices; ++slice)
        running.append(QtConcurrent::run(decodeSlice, slice));
    decodeSlice(slices - 1);
    // Every slice must end before this function returns or throws, because the lambda refers to
    // its local variables.
    for (QFuture<void> &future : running)
        future.waitForFinished();
    // Checked in list order, not in order of completion: with bad elements at 900 in the first
    // slice and 1200 in the second, the error for 900 is thrown.
    for (const std::exception_ptr &failure : std::as_const(failures)) {
        if (failure)
            std::rethrow_exception(failure);
    }
    return messages;
}

} // namespace

CachingService::CachingService(std::shared_ptr<Storage> decoratee)
    : m_decoratee(std::move(decoratee))
{ }

CachingService::CachingService()
    : CachingService(Storage::shared())
{ }

CachingService::~CachingService() = default;

std::shared_ptr<CachingService> CachingService::shared()
{
    // Allocated and never deleted, so the cache stays usable while other static objects are
    // destroyed at exit.
    static const auto *cache = new std::shared_ptr<CachingService>(std::make_shared<CachingService>());
    return *cache;
}

QString CachingService::userScope(const QString &userId)
{
    // 32 hex digits are the first 16 bytes of the digest. Changing the form would leave lists
    // already stored under keys that are no longer looked up.
    return QStringLiteral("user-")
        + QLatin1String(QCryptographicHash::hash(userId.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QString CachingService::storeKey(const QString &threadId, const QString &user)
{
    // User "user-ab" and thread "t7" give "user-ab/t7"; without a user the key is "t7".
    return user.isEmpty() ? threadId : user + u'/' + threadId;
}

CachingService::Messages CachingService::load(const QString &threadId, const QString &user)
{
    const QString key = storeKey(threadId, user);
    {
        std::lock_guard lock(m_lock);
        if (const auto held = m_cache.constFind(key); held != m_cache.constEnd()) {
            const Messages messages = held->messages;
            return valueCopies(messages);
        }
    }
    // Read without the lock, so a slow disk does not block other threads' access to the map. If
    // this throws, nothing is held.
    Messages stored = m_decoratee->load<Messages>(key);
    {
        std::lock_guard lock(m_lock);
        // No bytes are kept yet; the first save() to compare against this list encodes it. The
        // caller gets copies, so its edits cannot change what later saves are compared with.
        m_cache.insert(key, Held {stored, std::nullopt});
    }
    return valueCopies(stored);
}

void CachingService::removeAll()
{
    // Waits for saves already past their own lock and keeps new ones out until the store is
    // emptied.
    std::unique_lock clearing(m_clearing);
    // Counted once done: what was taken while it ran is older than it.
    const auto counted = qScopeGuard([this] { ++m_clears; });
    {
        std::lock_guard lock(m_lock);
        m_cache.clear();
    }
    m_decoratee->removeAll();
}

quint64 CachingService::clears() const
{
    return m_clears.load();
}

CachingService::Messages CachingService::preload(const QString &threadId, const QString &user)
{
    const QString key = storeKey(threadId, user);
    // Read once: an empty list is kept as what a plain read gives, a failure as nothing.
    std::optional<Messages> result;
    try {
        result = readStored(key);
        // A non-empty list is returned at once and leaves the held lists as they are.
        if (!result->isEmpty()) {
            sharedLoggerService().global->success(threadLine(threadId) + QStringLiteral(" loaded"));
            return std::move(*result);
        }
        // Sends an empty list down the same logging path as a failed read; `result` stays set,
        // which tells the two apart below.
        throw StorageError(StorageError::Kind::notFound);
    } catch (...) {
        sharedLoggerService().global->error(
            QStringLiteral("preload Error description: \"") + describeError(std::current_exception()),
            std::current_exception());
    }
    std::optional<Held> held;
    if (result)
        held = Held {valueCopies(*result), std::nullopt};
    // The service may be gone by the time this runs, hence the weak pointer and the captured
    // copies.
    runOnMain([weak = weak_from_this(), key, held] {
        if (const std::shared_ptr<CachingService> self = weak.lock())
            self->keep(key, held);
    });
    return result.value_or(Messages());
}

CachingService::Messages CachingService::readStored(const QString &key) const
{
    // The file's bytes decoded here: the messages share nothing with the store's memory.
    const QByteArray bytes = m_decoratee->loadData(key, Storage::Expiry::never());
    const JSON document = JSONDecoder::parseDocument(bytes);
    return decodeMessages(document, m_decoratee->options().decoder);
}

void CachingService::save(
    const Messages &messages, const QString &threadId, const QString &user, std::optional<quint64> since)
{
    const QString key = storeKey(threadId, user);
    log->info(QStringLiteral("Saving upd chat for thread: ") + threadId + QLatin1Char(' '));
    try {
        // Encoded before any lock is taken, so removeAll() does not wait for it and an encoder
        // error changes nothing.
        const QByteArray bytes = encode(messages);
        std::shared_lock clearing(m_clearing);
        // If the caller noted 2 and a removeAll() has since made it 3, the save returns quietly,
        // without an error. The shared lock keeps the count fixed from here to the write.
        if (since && m_clears.load() != *since) {
            log->debug(threadLine(threadId) + QStringLiteral(" not saved: the cache was cleared since"));
            return;
        }
        std::optional<Held> held;
        {
            std::lock_guard lock(m_lock);
            if (const auto found = m_cache.constFind(key); found != m_cache.constEnd())
                held = *found;
        }
        // With nothing to compare against, the list is written as it is. It does not become held,
        // so the next save writes again unless a load comes between.
        if (!held) {
            m_decoratee->saveObject<Messages>(key, messages, [&] { return bytes; });
            log->debug(threadLine(threadId) + QStringLiteral(" saved with without difference"));
            return;
        }
        // Known after an earlier save that found a difference; after a load the held messages are
        // encoded here.
        const QByteArray heldBytes = held->bytes ? *held->bytes : encode(held->messages);
        // This throw lands in the catch below, so an unchanged list is logged and reaches the
        // caller as an exception.
        if (heldBytes == bytes)
            throw StorageError(StorageError::Kind::nonmutated);
        const auto changes = difference(held->messages, messages,
            [](const std::shared_ptr<ChatMessage> &a, const std::shared_ptr<ChatMessage> &b) {
                return *a == *b;
            });
        // The store is given the bytes already encoded, so what is written is exactly what was
        // compared.
        m_decoratee->saveObject<Messages>(key, messages, [&] { return bytes; });
        {
            // A list dropped meanwhile (removeAll) stays dropped.
            std::lock_guard lock(m_lock);
            if (m_cache.contains(key))
                m_cache.insert(key, Held {messages, bytes});
        }
        log->success(threadLine(threadId) + QStringLiteral(" saved with difference ") + describe(changes));
    } catch (...) {
        sharedLoggerService().global->error(
            QStringLiteral("Save Chat error ") + errorText(std::current_exception()),
            std::current_exception());
        throw;
    }
}

bool CachingService::holds(const QString &threadId, const QString &user) const
{
    std::lock_guard lock(m_lock);
    return m_cache.contains(storeKey(threadId, user));
}

QByteArray CachingService::encode(const Messages &messages) const
{
    // Every date of one save in the zone of the moment it started.
    const LocalZoneReadOnce zone;
    return m_decoratee->options().encoder.encode(messages);
}

// The later step of preload(): without a list the entry goes, and the next load() reads the file
// again.
void CachingService::keep(const QString &key, std::optional<Held> held)
{
    std::lock_guard lock(m_lock);
    if (held)
        m_cache.insert(key, std::move(*held));
    else
        m_cache.remove(key);
}

// Registered under this function's own name, so renaming it changes the registration key.
Factory<std::shared_ptr<CachingService>> keys::cache(Container &container)
{
    return container
        .makeFactory<std::shared_ptr<CachingService>>(__func__, [] { return CachingService::shared(); })
        .shared();
}

} // namespace mivora
