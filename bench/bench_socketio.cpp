// Our Socket.IO client against the npm socket.io-client, both talking to the
// devserver (started here) over TLS: 20,000 acknowledged emits in sequence and
// 20,000 pipelined, then our resident memory between 10,000 and 100,000
// messages. The last line is `throughput_vs_node` (sequential acks per second,
// ours over Node's; the target is at least 1).
#include "platform/socketio/SocketActor.h"
#include "platform/socketio/SocketManager.h"

#include <boost/json/object.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <vector>

using namespace mivora;
using namespace mivora::socketio;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Also handed to the Node client on its command line, as is the warm-up count, so both clients are
// measured over the same work.
constexpr int kMessages = 20000;
constexpr int kWarmup = 1000;
constexpr auto kAckTimeout = 10s;

// One measured batch: its wall-clock length, a round trip per emit in microseconds, and ok, which
// turns false once an emit ends without an answer. Such an emit still adds its elapsed time to the
// round trips.
struct Run
{
    double seconds = 0;
    std::vector<double> rttsUs;
    bool ok = true;
};

struct Summary
{
    double acksPerSecond = 0;
    double p50Us = 0;
    double p99Us = 0;
};

// Takes the run by value because it sorts the round trips, and the caller's copy keeps its order.
// The rate comes from the wall-clock time, not from the round trips, which overlap when emits are
// pipelined.
Summary summarize(Run run, int count)
{
    std::sort(run.rttsUs.begin(), run.rttsUs.end());
    auto at = [&](double p) {
        if (run.rttsUs.empty())
            return 0.0;
        // Picks the sample at p percent of the sorted list without interpolating: with 20,000
        // samples p50 is index 10,000 and p99 index 19,800. The min keeps p = 100 inside the list.
        return run.rttsUs[std::min(run.rttsUs.size() - 1, std::size_t(p / 100 * double(run.rttsUs.size())))];
    };
    return {count / run.seconds, at(50), at(99)};
}

double microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

Items payload(int n)
{
    return Items {boost::json::object {{"text", "hello from the benchmark"}, {"n", n}}};
}

// Resident size of this process in kB, from the kernel's status text: "VmRSS:    5120 kB" loses
// its first six characters, is trimmed and split, and gives 5120. Returns 0 if the file can't be
// opened or has no such line.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Acknowledged emits one after the other: each waits for the previous answer.
// Callbacks run on the socket thread, so the chain never leaves it.
Run sequential(const std::shared_ptr<Socket> &socket, int count)
{
    struct State
    {
        std::shared_ptr<Socket> socket;
        int count = 0;
        int sent = 0;
        Clock::time_point lastSend;
        Run run;
        std::promise<void> done;
        std::function<void()> next;
    };
    auto state = std::make_shared<State>();
    state->socket = socket;
    state->count = count;
    state->run.rttsUs.reserve(std::size_t(count));
    // Captures a raw pointer because State owns this function, and a shared_ptr here would make a
    // cycle that never frees it. The local shared_ptr in sequential keeps State alive during the
    // wait.
    state->next = [raw = state.get()] {
        // Reached after the last answer, since next runs again only from an ack callback. With
        // count = 2: send 1, answer, send 2, answer, then sent equals count and the waiting thread
        // is released. A count of 0 finishes at once.
        if (raw->sent == raw->count) {
            raw->done.set_value();
            return;
        }
        ++raw->sent;
        // One time slot is enough because a single emit is in flight at a time. It is set before
        // the emit, so the callback can't read the previous send's time.
        raw->lastSend = Clock::now();
        raw->socket->emitWithAck(
            QStringLiteral("bench"), payload(raw->sent), kAckTimeout, [raw](const AckResult &result) {
                // A timeout marks the run as failed but the chain goes on, so the waiting thread
                // is still released at the end.
                if (!result.answered())
                    raw->run.ok = false;
                raw->run.rttsUs.push_back(microseconds(Clock::now() - raw->lastSend));
                raw->next();
            });
    };
    const auto start = Clock::now();
    std::future<void> finished = state->done.get_future();
    state->next();
    finished.wait();
    state->run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state->next = nullptr;
    return state->run;
}

// Every emit at once, from this thread; then all the answers.
Run pipelined(const std::shared_ptr<Socket> &socket, int count)
{
    // Shared by the sending thread and the ack callbacks. Each emit has its own slot in both
    // vectors, and the counter and flag are atomic. The callbacks hold the shared_ptr themselves;
    // State stores no function, so that makes no cycle.
    struct State
    {
        std::vector<Clock::time_point> sentAt;
        std::vector<double> rtts;
        std::atomic<int> answered {0};
        std::atomic<bool> ok {true};
        std::promise<void> done;
    };
    auto state = std::make_shared<State>();
    // Sized in full before the first emit: growing a vector later would move its elements while a
    // callback uses them on the other thread.
    state->sentAt.resize(std::size_t(count));
    state->rtts.resize(std::size_t(count));
    const auto start = Clock::now();
    std::future<void> finished = state->done.get_future();
    for (int i = 0; i < count; ++i) {
        // Stored before the emit, as the answer may arrive on the socket thread while this loop is
        // still sending. The round trip therefore includes the time an emit waits behind earlier
        // ones.
        state->sentAt[std::size_t(i)] = Clock::now();
        socket->emitWithAck(
            QStringLiteral("bench"), payload(i), kAckTimeout, [state, i, count](const AckResult &result) {
                if (!result.answered())
                    state->ok = false;
                state->rtts[std::size_t(i)] = microseconds(Clock::now() - state->sentAt[std::size_t(i)]);
                // The increment comes after the slot is written, so when the count is reached the
                // round trips are complete. One callback sees the final value and fulfils the
                // promise, which may happen once only. count must be above 0, or no callback would
                // ever do it.
                if (++state->answered == count)
                    state->done.set_value();
            });
    }
    finished.wait();
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.rttsUs = state->rtts;
    run.ok = state->ok;
    return run;
}

// Keeps `window` acknowledged emits in flight until `total` were answered;
// returns the resident size after `checkpoint` answers and at the end.
std::pair<long, long> residentOverRun(
    const std::shared_ptr<Socket> &socket, int checkpoint, int total, int window)
{
    // The counters are plain ints because the first sends and the callbacks run on the socket
    // thread; this thread reads the result only after the promise is fulfilled.
    struct State
    {
        std::shared_ptr<Socket> socket;
        int total = 0;
        int checkpoint = 0;
        int sent = 0;
        int answered = 0;
        long atCheckpoint = 0;
        std::promise<void> done;
        std::function<void()> send;
    };
    auto state = std::make_shared<State>();
    state->socket = socket;
    state->total = total;
    state->checkpoint = checkpoint;
    state->send = [raw = state.get()] {
        ++raw->sent;
        raw->socket->emitWithAck(
            QStringLiteral("bench"), payload(raw->sent), kAckTimeout, [raw](const AckResult &) {
                ++raw->answered;
                // checkpoint must not exceed total, or this never matches and the first figure
                // stays 0. Timed-out emits count as answered here, so the run still ends.
                if (raw->answered == raw->checkpoint)
                    raw->atCheckpoint = residentKb();
                if (raw->answered == raw->total) {
                    raw->done.set_value();
                    return;
                }
                // Each answer sends one replacement, which keeps the window full. With a window of
                // 64 and a total of 100,000, answer 99,936 triggers the last send, and the final
                // 64 answers only drain the window.
                if (raw->sent < raw->total)
                    raw->send();
            });
    };
    std::future<void> finished = state->done.get_future();
    // Started on the socket thread, where every callback runs.
    QMetaObject::invokeMethod(
        SocketActor::shared().context(),
        [raw = state.get(), window] {
            // Fills the window without checking the total, so window must not be larger than
            // total.
            for (int i = 0; i < window; ++i)
                raw->send();
        },
        Qt::QueuedConnection);
    finished.wait();
    const long atEnd = residentKb();
    state->send = nullptr;
    return {state->atCheckpoint, atEnd};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;

    // The devserver, without its per-event log (it would dominate both clients).
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 leaves the choice of a free port to the system; the server reports the one it got,
    // with the path of its certificate, as a JSON line on stdout. Its stderr is forwarded to ours
    // and so can't mix with that line.
    server.start(QStringLiteral("node"),
        {QStringLiteral(MIVORA_SOURCE_DIR "/devserver/server.js"), QStringLiteral("--port"),
            QStringLiteral("0"), QStringLiteral("--data"), dir.path(), QStringLiteral("--quiet"),
            QStringLiteral("1")});
    quint16 port = 0;
    QString cert;
    QByteArray buffer;
    const auto deadline = Clock::now() + 30s;
    while (port == 0 && Clock::now() < deadline && server.waitForReadyRead(30000)) {
        buffer += server.readAllStandardOutput();
        const qsizetype newline = buffer.indexOf('\n');
        // Output may arrive in pieces, so nothing is parsed until the first line is complete.
        if (newline < 0)
            continue;
        const QJsonObject line = QJsonDocument::fromJson(buffer.left(newline)).object();
        port = quint16(line.value(QStringLiteral("port")).toInt());
        cert = line.value(QStringLiteral("cert")).toString();
    }
    if (port == 0) {
        std::fprintf(stderr, "devserver did not start\n");
        return 1;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Qt gives the default configuration to TLS sockets created afterwards, so the server's
    // certificate has to be added before the manager exists.
    tls.addCaCertificates(QSslCertificate::fromPath(cert));
    QSslConfiguration::setDefaultConfiguration(tls);

    SocketOptions options;
    options.path = QStringLiteral("/chat/");
    options.secure = true;
    options.reconnects = false;
    const QUrl url(QStringLiteral("https://127.0.0.1:%1").arg(port));
    auto manager = SocketManager::create(url, options);
    auto socket = manager->defaultSocket();
    socket->connect();
    // This thread only sleeps between checks and runs no event loop; the connection is made on the
    // socket thread. The limit is 40 s counted from the server's start, not from connect().
    while (socket->status() != SocketStatus::connected) {
        if (Clock::now() > deadline + 10s) {
            std::fprintf(stderr, "no connection\n");
            return 1;
        }
        QThread::msleep(5);
    }

    // Warm the server (and our caches) before either client is measured.
    sequential(socket, kWarmup);

    QProcess node;
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(QStringLiteral("node"),
        {QStringLiteral(MIVORA_SOURCE_DIR "/devserver/bench-client.js"), QStringLiteral("--url"),
            url.toString(), QStringLiteral("--path"), QStringLiteral("/chat/"), QStringLiteral("--ca"), cert,
            QStringLiteral("--count"), QString::number(kMessages), QStringLiteral("--warmup"),
            QString::number(kWarmup)});
    node.waitForFinished(120000);
    const QJsonObject nodeResult = QJsonDocument::fromJson(node.readAllStandardOutput().trimmed()).object();
    // Also covers a client that did not start, or ran past the two minutes and left no complete
    // JSON: parsing fails and gives an empty object.
    if (nodeResult.isEmpty()) {
        std::fprintf(stderr, "the node client failed\n");
        return 1;
    }
    const QJsonObject nodeSeq = nodeResult.value(QStringLiteral("sequential")).toObject();
    const QJsonObject nodePipe = nodeResult.value(QStringLiteral("pipelined")).toObject();

    // Warmed again because the socket sat idle while the Node client ran.
    sequential(socket, kWarmup);
    const Run seqRun = sequential(socket, kMessages);
    // Memory before the pipelined burst, whose transient queues would blur it.
    const auto [rss10k, rss100k] = residentOverRun(socket, 10000, 100000, 64);
    const Run pipeRun = pipelined(socket, kMessages);
    const Summary seq = summarize(seqRun, kMessages);
    const Summary pipe = summarize(pipeRun, kMessages);

    auto value = [](const QJsonObject &object, const char *key) {
        return object.value(QLatin1String(key)).toDouble();
    };
    std::printf("messages: %d\n", kMessages);
    // Covers the sequential and pipelined runs; the memory run does not record unanswered emits.
    std::printf("acks_all_answered: %s\n", seqRun.ok && pipeRun.ok ? "yes" : "no");
    std::printf("node_sequential_acks_per_s: %.0f\n", value(nodeSeq, "acks_per_s"));
    std::printf("ours_sequential_acks_per_s: %.0f\n", seq.acksPerSecond);
    std::printf("node_sequential_p50_us: %.0f\n", value(nodeSeq, "p50_us"));
    std::printf("ours_sequential_p50_us: %.0f\n", seq.p50Us);
    std::printf("node_sequential_p99_us: %.0f\n", value(nodeSeq, "p99_us"));
    std::printf("ours_sequential_p99_us: %.0f\n", seq.p99Us);
    std::printf("node_pipelined_acks_per_s: %.0f\n", value(nodePipe, "acks_per_s"));
    std::printf("ours_pipelined_acks_per_s: %.0f\n", pipe.acksPerSecond);
    std::printf("node_pipelined_p99_us: %.0f\n", value(nodePipe, "p99_us"));
    std::printf("ours_pipelined_p99_us: %.0f\n", pipe.p99Us);
    std::printf("ours_rss_after_10k_kb: %ld\n", rss10k);
    std::printf("ours_rss_after_100k_kb: %ld\n", rss100k);
    // Growth relative to the first reading: 40,000 kB then 41,000 kB prints 2.5. A first reading
    // of 0 prints 0.0 instead of dividing by zero.
    std::printf(
        "ours_rss_growth_percent: %.1f\n", rss10k ? 100.0 * double(rss100k - rss10k) / double(rss10k) : 0.0);
    // A latency ratio, so below 1 means ours is faster; in the two throughput ratios after it,
    // above 1 does.
    std::printf("sequential_p99_vs_node: %.2f\n", seq.p99Us / value(nodeSeq, "p99_us"));
    std::printf("pipelined_throughput_vs_node: %.2f\n", pipe.acksPerSecond / value(nodePipe, "acks_per_s"));
    std::printf("throughput_vs_node: %.2f\n", seq.acksPerSecond / value(nodeSeq, "acks_per_s"));
    // Piped output is buffered, so the figures are pushed out before the shutdown, which can take
    // seconds.
    std::fflush(stdout);

    manager.reset();
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
