/*
 * Saves message lists from a worker thread. A request arms a timer; when it fires, or on flush(),
 * write() takes the snapshot on the GUI thread and submits it to one process-wide queue. The
 * queue's worker saves it, then the job's callback hops back to the GUI thread, where finished()
 * uses the write's number to tell whether the last one is over. A mutex guards the queue's lanes,
 * which several threads touch.
 */
#include "session/MessageCacheWriter.h"

#include "core/MainThread.h"
#include "network/ClientError.h"

#include <QHash>
#include <QPointer>
#include <QThreadPool>

#include <mutex>
#include <optional>
#include <utility>

namespace mivora {

namespace {

// One snapshot on its way to the cache; `done` runs once, on the worker.
struct Job
{
    std::shared_ptr<CachingService> cache;
    QString threadId;
    QString user;
    CachingService::Messages messages;
    // The cache's clears() count the messages belong to: written only while no clear came after.
    quint64 since;
    std::function<void()> done;
};

// The writes of each (cache, thread): one runs at a time, the newest waiting
// one replaces an older one.
class WriteQueue
{
public:
    static WriteQueue &shared()
    {
        static WriteQueue queue;
        return queue;
    }

    void submit(Job job)
    {
        const Key key {quintptr(job.cache.get()), job.user + u'/' + job.threadId};
        // Called only after the lock is released, since a callback that led back to submit() would
        // otherwise block on the mutex.
        std::function<void()> replaced;
        {
            std::lock_guard lock(m_mutex);
            Lane &lane = m_lanes[key];
            if (lane.running) {
                if (lane.waiting)
                    replaced = std::move(lane.waiting->done);
                lane.waiting = std::move(job);
            } else {
                lane.running = true;
                QThreadPool::globalInstance()->start(
                    [this, key, job = std::move(job)]() mutable { run(key, std::move(job)); });
            }
        }
        if (replaced)
            replaced();
    }

private:
    using Key = std::pair<quintptr, QString>;
    struct Lane
    {
        bool running = false;
        std::optional<Job> waiting;
    };

    void run(const Key &key, Job job)
    {
        while (true) {
            try {
                job.cache->save(job.messages, job.threadId, job.user, job.since);
            } catch (...) {
                sharedLoggerService().global->error(
                    QStringLiteral("CACHING FAILED: ") + errorText(std::current_exception()),
                    std::current_exception());
            }
            job.done();
            std::lock_guard lock(m_mutex);
            // Looked up afresh, since inserts by other threads may have moved the hash's entries.
            // Checking for waiting work and removing the lane under one lock keeps submit() from
            // leaving a job to a worker that is about to quit.
            Lane &lane = m_lanes[key];
            if (!lane.waiting) {
                m_lanes.remove(key);
                return;
            }
            job = std::move(*lane.waiting);
            lane.waiting.reset();
        }
    }

    std::mutex m_mutex;
    QHash<Key, Lane> m_lanes;
};

} // namespace

MessageCacheWriter::MessageCacheWriter(
    std::shared_ptr<CachingService> cache, QString threadId, Snapshot snapshot, QObject *parent)
    : MessageCacheWriter(std::move(cache), std::move(threadId), QString(), std::move(snapshot), parent)
{ }

MessageCacheWriter::MessageCacheWriter(std::shared_ptr<CachingService> cache, QString threadId, QString user,
    Snapshot snapshot, QObject *parent)
    : QObject(parent)
    , m_cache(std::move(cache))
    , m_threadId(std::move(threadId))
    , m_user(std::move(user))
    , m_snapshot(std::move(snapshot))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MessageCacheWriter::write);
}

MessageCacheWriter::~MessageCacheWriter()
{
    flush();
}

void MessageCacheWriter::request()
{
    if (m_timer.isActive())
        return;
    // If the last write started 200 ms ago, this waits 300 ms; a passed or unset deadline gives 0.
    m_timer.start(std::chrono::milliseconds(m_nextWrite.remainingTime()));
}

void MessageCacheWriter::flush()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    write();
}

void MessageCacheWriter::write()
{
    const quint64 generation = ++m_started;
    m_nextWrite.setRemainingTime(interval);
    Job job {m_cache, m_threadId, m_user, m_snapshot(), m_since.value_or(m_cache->clears()), {}};
    job.done = [self = QPointer(this), generation] {
        // The writer may be gone before its job ends, as after the destructor's flush; self is
        // then null and the report is dropped.
        runOnMain([self, generation] {
            if (self)
                self->finished(generation);
        });
    };
    Q_EMIT writeStarted();
    WriteQueue::shared().submit(std::move(job));
}

void MessageCacheWriter::finished(quint64 generation)
{
    // Reports can come out of order: while write 1 runs, write 3 replaces write 2, whose report
    // sets m_written to 2, so the later report of write 1 is ignored and isWriting() holds until 3
    // reports.
    if (generation <= m_written)
        return;
    m_written = generation;
    if (m_written == m_started)
        Q_EMIT writeFinished();
}

} // namespace mivora

#include "moc_MessageCacheWriter.cpp"
