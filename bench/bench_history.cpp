// A long history answered over a real socket: the devserver (started here, over
// TLS) holds a session of 10,000 messages and answers a chat's history request
// with them, one "message" each. They take the path a server's answer takes:
// the socket thread decodes them, the event bus carries them to the chat model,
// which merges them into its message list, logs them and saves them to the
// message cache. Each run opens a chat of its own with an empty cache.
// A heartbeat on the GUI thread (a 1 ms timer) measures the longest gap
// between two of its beats from the chat's opening until the history is in
// the list, cached, and the log lines are appended: how long the GUI thread
// could not draw a frame.
// After each run the chat is closed and opened again: its history then comes
// from the message cache first, and the server answers it again; the
// history_reopen_ figures measure that reopen as the history_socket_ ones the
// first opening.
// Prints "figure: value" lines; history_reopen_longest_stall_ms is the longest
// gap over every reopen, and the last line history_socket_longest_stall_ms the
// longest gap over every first opening (the target of both is at most 16 ms).
// history_socket_stall_cpu_ms is the GUI thread's own CPU time within that gap:
// what is left of it when a busy machine gives the thread no core for a while.
// history_socket_busiest_gap_cpu_ms is the most CPU time the GUI thread spent
// between two beats in any run: the longest stall its own work makes.
// history_socket_gui_cpu_ms is the GUI thread's whole CPU time in a run (the
// median run): the less of it, the less a busy machine holds the thread back.
// Then, once per run, a chat is left during its history: opened with an empty
// cache, held until the socket thread has sent the whole history while the GUI
// thread merged only its first share, then released. history_leave_ figures:
// the records still waiting when it was left, the rows its last save kept
// (those of the whole history merged, or the run fails), the longest gap of the
// heartbeat from the release until that save has ended (target: at most
// 16 ms) with the GUI thread's CPU time within it, and the most CPU time the
// GUI thread spent between two beats then.
// Runs: the first argument (3). BENCH_HISTORY_GAPS=1 lists each gap over 8 ms on
// standard error.

#include "BenchSupport.h"
#include "ChatHistory.h"

#include "logging/SUILoggerService.h"
#include "persistence/Storage.h"
#include "platform/keychain/CachingKeychainBackend.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "session/CachingService.h"
#include "session/ChatModel.h"
#include "session/EventBus.h"
#include "support/DevServerProcess.h"
#include "support/FrameClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace mivora;
using namespace mivora::bench;

namespace {

// Runs the event loop, sleeping while it has nothing to do (the heartbeat wakes it
// every millisecond), until `done`.
void spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 120000) {
            std::fprintf(stderr, "bench_history: timed out\n");
            std::abort();
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

ChatModel::Parameters chatParameters(const QString &thread, const QString &session)
{
    MessageData::Parameters message;
    message.msg = Msg(Msg::Parameters {.mid = QStringLiteral("welcome"), .text = QStringLiteral("Welcome")});
    message.type = MsgBound::outbound;
    message.sessionId = session;
    message.time = QStringLiteral("2024-05-01T09:00:00.000Z");
    return ChatModel::Parameters {.companyId = QStringLiteral("company"),
        .threadId = thread,
        .sessionId = session,
        .userId = QStringLiteral("user-1"),
        .message = MessageData(message),
        .theme = Session::Theme::defaultTheme(thread)};
}

// The number of events the library's loggers hold.
qsizetype loggedEvents()
{
    qsizetype count = 0;
    for (const Injected<ChatLogger> &logger : sharedLoggerService().loggers())
        count += logger->logs().size();
    return count;
}

struct Run
{
    double readyMs = 0;
    double guiCpuMs = 0;
    double stallMs = 0;
    double stallCpuMs = 0;
    double busiestMs = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int answered = 10000;
    const QString session = QStringLiteral("session-history");
    // The server's stored history: one session of `answered` messages.
    const QByteArray history = makeChatHistory(answered);
    DevServerProcess server({QStringLiteral("--quiet"), QStringLiteral("1")},
        {{QStringLiteral("chat-history.json"), "{\"" + session.toUtf8() + "\":" + history + '}'}});
    if (server.port() == 0) {
        std::fprintf(stderr, "bench_history: the devserver did not start\n");
        return 1;
    }
    // Read by the library on first use.
    qputenv("MIVORA_SERVICE_URL", server.origin().toUtf8());

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    KeychainBackend::setShared(
        std::make_shared<CachingKeychainBackend>(std::make_shared<InMemoryKeychainBackend>()));
    QTemporaryDir dir;
    Storage::Options options;
    options.directoryUrl = QUrl::fromLocalFile(dir.path());
    options.folder = QStringLiteral("chats");
    auto cache = std::make_shared<CachingService>(std::make_shared<Storage>(options));
    keys::cache().register_([cache] { return cache; });

    // The mid of the history's last message ("mid-" and its number, ChatHistory.h).
    const QString lastMid = QStringLiteral("mid-%1").arg(100000 + answered - 1);
    FrameClock heartbeat(qEnvironmentVariableIsSet("BENCH_HISTORY_GAPS"));
    // Opens `chat` and runs until its history is listed and logged.
    auto measure = [&](ChatModel &chat) {
        Run result;
        heartbeat.start();
        const qint64 cpuStart = threadCpuNs();
        result.readyMs = timeMs([&] {
            chat.initialize();
            spinUntil([&] { return chat.chat().messages().contains(lastMid) && !chat.isLoading(); });
        });
        // The log lines still on their way: until the loggers hold still for 100 ms.
        for (qsizetype held = -1; held != loggedEvents();) {
            held = loggedEvents();
            QElapsedTimer still;
            still.start();
            spinUntil([&] { return still.elapsed() >= 100; });
        }
        heartbeat.stop();
        result.guiCpuMs = double(threadCpuNs() - cpuStart) / 1e6;
        result.stallMs = heartbeat.longestMs();
        result.stallCpuMs = heartbeat.cpuInLongestMs();
        result.busiestMs = heartbeat.busiestMs();
        return result;
    };
    // Ends `chat` and lets what it left behind settle.
    auto close = [&](std::unique_ptr<ChatModel> &chat) {
        chat.reset();
        QElapsedTimer settle;
        settle.start();
        heartbeat.start();
        spinUntil([&] { return settle.elapsed() >= 200; });
        heartbeat.stop();
    };
    std::vector<Run> results;
    std::vector<Run> reopens;
    // The rows of the whole history merged (a repeat of the entry before is dropped).
    int wholeRows = 0;
    for (int run = 0; run < runs; ++run) {
        const QString thread = QStringLiteral("history-thread-%1").arg(run);
        auto chat = std::make_unique<ChatModel>(chatParameters(thread, session));
        results.push_back(measure(*chat));
        wholeRows = chat->chat().count();
        if (chat->chat().count() < answered / 2) {
            std::fprintf(stderr, "bench_history: only %d rows\n", chat->chat().count());
            return 1;
        }
        close(chat);
        // The same chat again: its history comes from the cache, then the server answers it again.
        chat = std::make_unique<ChatModel>(chatParameters(thread, session));
        reopens.push_back(measure(*chat));
        close(chat);
    }
    // Leaving during the history: the chat and what it left behind hold the
    // cache until the last save has ended.
    QThreadPool::globalInstance()->waitForDone();
    const long idleCacheUses = cache.use_count();
    std::vector<Run> leaves;
    qsizetype fewestWaiting = answered;
    qsizetype fewestKept = wholeRows;
    for (int run = 0; run < runs; ++run) {
        const QString thread = QStringLiteral("history-leave-%1").arg(run);
        auto chat = std::make_unique<ChatModel>(chatParameters(thread, session));
        std::atomic<int> sent {0};
        const QString route = chat->socketClient()->route();
        const QMetaObject::Connection counting = QObject::connect(
            &EventBus::shared(), &EventBus::chatMessageSubject, chat.get(),
            [&sent, route](const QString &to, const std::shared_ptr<ChatMessage> &) {
                if (to == route)
                    ++sent;
            },
            Qt::DirectConnection);
        chat->initialize();
        const QString firstMid = QStringLiteral("mid-%1").arg(100000);
        spinUntil([&] { return chat->chat().messages().contains(firstMid); });
        // The GUI thread takes no further share while the socket thread sends the rest.
        QElapsedTimer limit;
        limit.start();
        while (sent.load() < answered && limit.elapsed() < 120000)
            QThread::msleep(1);
        QObject::disconnect(counting);
        fewestWaiting = std::min(fewestWaiting, qsizetype(answered) - chat->chat().count() + 1);
        heartbeat.start();
        chat.reset();
        spinUntil([&] { return cache.use_count() == idleCacheUses; });
        heartbeat.stop();
        leaves.push_back({.stallMs = heartbeat.longestMs(),
            .stallCpuMs = heartbeat.cpuInLongestMs(),
            .busiestMs = heartbeat.busiestMs()});
        fewestKept = std::min(
            fewestKept, cache->preload(thread, CachingService::userScope(QStringLiteral("user-1"))).size());
    }

    // The last saves run on the pool: they end before the cache's folder goes.
    QThreadPool::globalInstance()->waitForDone();
    keys::cache().reset(FactoryResetOptions::registration);

    struct Summary
    {
        double readyMs = 0;
        double slowestReadyMs = 0;
        double guiCpuMs = 0;
        double busiestMs = 0;
        const Run *worst = nullptr;
    };
    auto summarize = [](const std::vector<Run> &runs) {
        std::vector<double> ready;
        std::vector<double> guiCpu;
        Summary summary;
        summary.worst = &runs.front();
        for (const Run &result : runs) {
            ready.push_back(result.readyMs);
            guiCpu.push_back(result.guiCpuMs);
            summary.busiestMs = std::max(summary.busiestMs, result.busiestMs);
            if (result.stallMs > summary.worst->stallMs)
                summary.worst = &result;
        }
        summary.readyMs = median(ready);
        summary.slowestReadyMs = *std::max_element(ready.begin(), ready.end());
        summary.guiCpuMs = median(guiCpu);
        return summary;
    };
    std::printf("history_messages: %d\n", answered);
    std::printf("history_socket_runs: %d\n", runs);
    // One kind of open's figures, "history_<kind>_...", its longest stall last.
    const auto report = [&summarize](const char *kind, const std::vector<Run> &runs) {
        const Summary summary = summarize(runs);
        const auto name
            = [kind](const char *figureName) { return std::string("history_") + kind + '_' + figureName; };
        figure(name("ready_ms").c_str(), summary.readyMs);
        figure(name("slowest_ready_ms").c_str(), summary.slowestReadyMs);
        figure(name("gui_cpu_ms").c_str(), summary.guiCpuMs);
        for (std::size_t i = 0; i < runs.size(); ++i)
            std::printf("history_%s_run%zu_stall_ms: %.3f\n", kind, i + 1, runs[i].stallMs);
        figure(name("busiest_gap_cpu_ms").c_str(), summary.busiestMs);
        figure(name("stall_cpu_ms").c_str(), summary.worst->stallCpuMs);
        figure(name("longest_stall_ms").c_str(), summary.worst->stallMs);
    };
    figure("history_leave_waiting_records", double(fewestWaiting));
    figure("history_leave_kept_rows", double(fewestKept));
    const Run *worstLeave = &leaves.front();
    double busiestLeave = 0;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        std::printf("history_leave_run%zu_stall_ms: %.3f\n", i + 1, leaves[i].stallMs);
        busiestLeave = std::max(busiestLeave, leaves[i].busiestMs);
        if (leaves[i].stallMs > worstLeave->stallMs)
            worstLeave = &leaves[i];
    }
    figure("history_leave_busiest_gap_cpu_ms", busiestLeave);
    figure("history_leave_stall_cpu_ms", worstLeave->stallCpuMs);
    figure("history_leave_longest_stall_ms", worstLeave->stallMs);
    report("reopen", reopens);
    report("socket", results);
    if (fewestKept != wholeRows) {
        std::fprintf(stderr, "bench_history: a chat left during its history kept %lld of its %d rows\n",
            static_cast<long long>(fewestKept), wholeRows);
        return 1;
    }
    return 0;
}
