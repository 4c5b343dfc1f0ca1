/*
 * Checks how list snapshots reach the cache: requests are gathered into one write, which runs on
 * another thread and takes the list as it is when the write begins. The fixture's writers share
 * one list, one thread id and one recording cache, so two writers can compete for the same file.
 * The cache can hold or fail a save on demand, and the tests follow progress through the writer's
 * signals and the recorded snapshots.
 */
#include "session/MessageCacheWriter.h"

#include "SessionTestSupport.h"
#include "persistence/Storage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <semaphore>

using namespace mivora;
using namespace sessiontest;

namespace {

// Records each save: its thread, what it held, whether another save ran at the
// same time; can hold saves until released.
class RecordingCache : public CachingService
{
public:
    explicit RecordingCache(std::shared_ptr<Storage> store)
        : CachingService(std::move(store))
    { }

    void save(const Messages &messages, const QString &threadId, const QString &user,
        std::optional<quint64> since) override
    {
        // Counted before the gate, so a save that starts while another is held sees 2 and is noted
        // as an overlap.
        const int running = ++m_running;
        if (holding)
            gate.acquire();
        {
            // Saves run off the GUI thread while the test reads the list of saves, so both sides
            // take this lock.
            std::lock_guard lock(m_mutex);
            m_saves.append(mids(messages));
            m_offGuiThread = m_offGuiThread && QThread::currentThread() != qApp->thread();
            m_overlapped = m_overlapped || running > 1;
        }
        --m_running;
        // Thrown after the recording, so a failed save still appears in saves() but writes no
        // file.
        if (failing)
            throw StorageError(StorageError::Kind::createFile);
        CachingService::save(messages, threadId, user, since);
    }

    QList<QStringList> saves() const
    {
        std::lock_guard lock(m_mutex);
        return m_saves;
    }
    bool offGuiThread() const { return m_offGuiThread; }
    bool overlapped() const { return m_overlapped; }

    std::atomic<bool> holding = false;
    std::atomic<bool> failing = false;
    std::counting_semaphore<64> gate {0};

private:
    mutable std::mutex m_mutex;
    QList<QStringList> m_saves;
    std::atomic<int> m_running = 0;
    bool m_offGuiThread = true;
    bool m_overlapped = false;
};

class MessageCacheWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Storage::Options options;
        options.directoryUrl = QUrl::fromLocalFile(dir.path());
        options.folder = QStringLiteral("chats");
        cache = std::make_shared<RecordingCache>(std::make_shared<Storage>(options));
    }
    // No write of this test may outlive its folder.
    void TearDown() override
    {
        // A write in progress holds its own reference to the cache. A count of 1 means the
        // fixture's is the last, and the folder can go.
        EXPECT_TRUE(test::waitUntil([&] { return cache.use_count() == 1; }));
    }

    std::unique_ptr<MessageCacheWriter> writer()
    {
        // The writer gets a callback and not a copy, so each write sees what was added after its
        // request. The callback reads the fixture, which must outlive the writer.
        return std::make_unique<MessageCacheWriter>(cache, QStringLiteral("t"), [this] { return list; });
    }
    void add(const QString &mid) { list.append(message({.mid = mid})); }

    QTemporaryDir dir;
    std::shared_ptr<RecordingCache> cache;
    QList<Message> list;
};

} // namespace

TEST_F(MessageCacheWriterTest, ABurstIsOneWriteOffTheGuiThread)
{
    auto w = writer();
    QSignalSpy finished(w.get(), &MessageCacheWriter::writeFinished);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> starts;
    QObject::connect(w.get(), &MessageCacheWriter::writeStarted, [&] { starts.append(clock.elapsed()); });
    for (int i = 0; i < 100; ++i) {
        add(QString::number(i));
        w->request();
    }
    ASSERT_TRUE(test::waitUntil([&] { return finished.size() == 1; }));
    ASSERT_EQ(cache->saves().size(), 1);
    // The first request came when the list had one entry, yet the write holds all 100.
    EXPECT_EQ(cache->saves()[0].size(), 100);
    EXPECT_TRUE(cache->offGuiThread());

    // The next request waits until the interval since that write began has
    // passed (a coarse timer may fire up to 5 % early).
    add(QStringLiteral("late"));
    w->request();
    ASSERT_TRUE(test::waitUntil([&] { return finished.size() == 2; }));
    ASSERT_EQ(starts.size(), 2);
    // An interval of 300 ms less 5 % is 285 ms, measured between the two starts and not from the
    // end of the first write.
    EXPECT_GE(starts[1] - starts[0], 285);
    EXPECT_EQ(cache->saves().size(), 2);
}

TEST_F(MessageCacheWriterTest, WritesOfAThreadNeverOverlapAndTheNewestWins)
{
    cache->holding = true;
    auto first = writer();
    // A second writer for the same thread id: the order must hold between writers, not just within
    // one.
    auto second = writer();
    add(QStringLiteral("1"));
    first->request();
    first->flush();
    ASSERT_TRUE(test::waitUntil([&] { return first->isWriting(); }));
    // While the first save is held, two more snapshots arrive: only the newest is written.
    add(QStringLiteral("2"));
    second->request();
    second->flush();
    add(QStringLiteral("3"));
    first->request();
    first->flush();
    cache->holding = false;
    // The flag is cleared first, so later saves skip the gate. The permits free the held save,
    // with some to spare.
    cache->gate.release(4);
    ASSERT_TRUE(test::waitUntil([&] { return !first->isWriting() && !second->isWriting(); }));
    const QList<QStringList> saves = cache->saves();
    // The snapshot {"1", "2"} of the second writer was replaced by {"1", "2", "3"} while it
    // waited, which leaves two saves out of three flushes.
    ASSERT_EQ(saves.size(), 2);
    EXPECT_EQ(saves[0], QStringList {"1"});
    EXPECT_EQ(saves[1], (QStringList {"1", "2", "3"}));
    EXPECT_FALSE(cache->overlapped());
}

TEST_F(MessageCacheWriterTest, DestructionFlushesAScheduledWrite)
{
    auto w = writer();
    add(QStringLiteral("kept"));
    w->request();
    // Makes sure the write is still waiting, so that the save below comes from the destructor.
    ASSERT_TRUE(w->isScheduled());
    w.reset();
    ASSERT_TRUE(test::waitUntil([&] { return cache->saves().size() == 1; }));
    // A save is recorded before its file is written, so the file needs a wait of its own, and a
    // load that throws is tried again.
    EXPECT_TRUE(test::waitUntil([&] {
        try {
            return mids(cache->load(QStringLiteral("t"))) == QStringList {"kept"};
        } catch (...) {
            return false;
        }
    }));
}

TEST_F(MessageCacheWriterTest, AFailedSaveIsLogged)
{
    cache->failing = true;
    LogLines global;
    auto w = writer();
    QSignalSpy finished(w.get(), &MessageCacheWriter::writeFinished);
    w->request();
    // The finished signal comes after a failed save too; a writer waiting for success would stay
    // busy. The list is empty here, and a request still leads to a save.
    ASSERT_TRUE(test::waitUntil([&] { return finished.size() == 1; }));
    const QStringList failed = global.linesStartingWith(QStringLiteral("CACHING FAILED: "));
    EXPECT_EQ(failed.size(), 1) << failed.join(QLatin1Char('\n')).toStdString();
}
