/*
 * Checks how a network monitor turns path reports into a connected or disconnected status, and
 * when it stops listening. A fake source, owned by the monitor but still reachable by the test,
 * emits the reports by hand and records being started and cancelled. Reports take effect only once
 * the GUI thread's events run, so the tests wait before they look at the status. The last test
 * uses the shared monitor with whatever the machine offers.
 */
#include "network/NetworkMonitor.h"
#include "support/Wait.h"

#include <QNetworkInformation>
#include <QSignalSpy>
#include <QThread>

using namespace mivora;
using mivora::test::waitUntil;
using Path = NetworkPathSource::Status;

namespace {

class FakePathSource : public NetworkPathSource
{
public:
    void start() override { ++starts; }
    void cancel() override { cancelled = true; }
    void report(Path path) { Q_EMIT pathUpdated(path); }

    int starts = 0;
    bool cancelled = false;
};

struct Monitored
{
    // Must be declared before the monitor, whose initializer takes ownership of it. The tests go
    // on reading this pointer, so the monitor has to keep the source alive even after it stops
    // watching.
    FakePathSource *source = new FakePathSource;
    NetworkMonitor monitor {std::unique_ptr<NetworkPathSource>(source)};
};

} // namespace

// Matching is exact: a different case or an empty string gives no status.
TEST(NetworkStatusTest, rawValues)
{
    EXPECT_EQ(toString(NetworkStatus::connected), QStringLiteral("connected"));
    EXPECT_EQ(networkStatusFromString(u"disconnected"), NetworkStatus::disconnected);
    EXPECT_EQ(networkStatusFromString(u"Connected"), std::nullopt);
    EXPECT_EQ(networkStatusFromString(u""), std::nullopt);
}

TEST(NetworkMonitorTest, pathSequences)
{
    struct Case
    {
        const char *name;
        QList<Path> paths;
        std::optional<NetworkStatus> status;
        // Counts signals, not distinct values: unsatisfied followed by requiresConnection gives
        // disconnected twice, hence 2. In the case ending in a loss, the first satisfied path ends
        // the watch, so the third report adds nothing and the status stays connected.
        int assignments;
        bool watching;
    } cases[] = {
        {"no path yet", {}, std::nullopt, 0, true},
        {"satisfied first", {Path::satisfied}, NetworkStatus::connected, 1, false},
        {"unsatisfied, then satisfied, then lost", {Path::unsatisfied, Path::satisfied, Path::unsatisfied},
            NetworkStatus::connected, 2, false},
        {"not usable yet", {Path::unsatisfied, Path::requiresConnection}, NetworkStatus::disconnected, 2,
            true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Monitored m;
        EXPECT_EQ(m.source->starts, 1);
        QSignalSpy assigned(&m.monitor, &NetworkMonitor::statusChanged);
        for (Path path : c.paths)
            m.source->report(path);
        // Each path is taken up later on the GUI thread.
        EXPECT_EQ(m.monitor.status(), std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return assigned.size() >= c.assignments; }));
        // The wait stops as soon as enough signals came, at once when none are expected; this lets
        // a surplus one arrive before the exact count.
        QCoreApplication::processEvents();
        EXPECT_EQ(assigned.size(), c.assignments);
        EXPECT_EQ(m.monitor.status(), c.status);
        EXPECT_EQ(m.monitor.isWatching(), c.watching);
        EXPECT_EQ(m.source->cancelled, !c.watching);
    }
}

TEST(NetworkMonitorTest, madeOnAnotherThreadStartsOnTheGuiThread)
{
    auto *source = new FakePathSource;
    std::unique_ptr<NetworkMonitor> monitor;
    // The worker writes the monitor pointer, and the test reads it only after the thread has
    // finished.
    QThread *worker = QThread::create(
        [&] { monitor = std::make_unique<NetworkMonitor>(std::unique_ptr<NetworkPathSource>(source)); });
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return worker->isFinished(); }));
    delete worker;
    ASSERT_TRUE(waitUntil([&] { return source->starts == 1; }));
    // Both objects must belong to the GUI thread, since the thread that made them is already gone.
    EXPECT_EQ(monitor->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(source->thread(), QCoreApplication::instance()->thread());
    source->report(Path::satisfied);
    EXPECT_TRUE(waitUntil([&] { return monitor->status() == NetworkStatus::connected; }));
}

TEST(NetworkMonitorTest, systemSourceNeverGuessesDisconnected)
{
    // Whatever backend this machine has, the shared monitor never reports
    // "disconnected" without a path saying so; with no backend it stays unknown.
    const std::shared_ptr<NetworkMonitor> shared = NetworkMonitor::shared();
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared, NetworkMonitor::shared());
    QCoreApplication::processEvents();
    // With a backend the status depends on the machine, so it is left unchecked.
    if (QNetworkInformation::instance() == nullptr) {
        EXPECT_EQ(shared->status(), std::nullopt);
    }
}
