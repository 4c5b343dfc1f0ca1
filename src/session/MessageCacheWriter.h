#pragma once

#include "core/Export.h"
#include "session/CachingService.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mivora {

// Saves one chat's message list to the message cache, off the GUI thread and
// coalesced: requests made while a write is scheduled join it, and writes of
// one writer start at least `interval` apart. A write takes its snapshot (rows
// that nothing changes: the worker never reads the live messages) on the GUI
// thread when it starts and hands it to a worker thread; taking it must cost
// next to nothing (MessageStore::snapshot shares its frozen rows).
//
// Writes of one thread of one cache never overlap, whichever writer made them:
// while one runs, the newest snapshot waits and replaces any older one still
// waiting. A failed save is logged ("CACHING FAILED: ").
//
// Lives on the GUI thread. The destructor flushes a scheduled write, so the
// snapshot source must outlive the writer.
class MIVORA_EXPORT MessageCacheWriter : public QObject
{
    Q_OBJECT

public:
    using Snapshot = std::function<CachingService::Messages()>;

    static constexpr std::chrono::milliseconds interval {500};

    MessageCacheWriter(std::shared_ptr<CachingService> cache, QString threadId, Snapshot snapshot,
        QObject *parent = nullptr);
    // Saves under a user's scope (CachingService::userScope).
    MessageCacheWriter(std::shared_ptr<CachingService> cache, QString threadId, QString user,
        Snapshot snapshot, QObject *parent = nullptr);
    ~MessageCacheWriter() override;

    // Schedules a write: on the next turn of the event loop, or `interval`
    // after the previous write started.
    void request();
    // Starts a scheduled write now.
    void flush();
    // From now on a write is dropped when the cache was cleared after its
    // `clears` count (CachingService::clears()), not after its snapshot;
    // nothing: after its snapshot again.
    void keepClearedSince(std::optional<quint64> clears) { m_since = clears; }
    const std::optional<quint64> &clearedSince() const { return m_since; }
    // Drops a scheduled write (one handed to the worker still runs).
    void cancel() { m_timer.stop(); }
    bool isScheduled() const { return m_timer.isActive(); }
    // Whether a write handed to the worker has not reported back yet.
    bool isWriting() const { return m_written != m_started; }

Q_SIGNALS:
    // A snapshot went to the worker.
    void writeStarted();
    // The last write handed over is over (saved, failed or replaced by a newer
    // one of another writer); nothing else is on its way.
    void writeFinished();

private:
    void write();
    void finished(quint64 generation);

    std::shared_ptr<CachingService> m_cache;
    QString m_threadId;
    QString m_user;
    Snapshot m_snapshot;
    QTimer m_timer;
    QDeadlineTimer m_nextWrite;
    std::optional<quint64> m_since;
    quint64 m_started = 0;
    quint64 m_written = 0;
};

} // namespace mivora
