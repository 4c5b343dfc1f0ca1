// The chat state without a server: (1) opening a chat whose message cache holds
// 10,000 messages (the file read, parsed and decoded, the list indexed, the
// list model ready), against a bare JSON parse of the same bytes; (2) a burst
// of 1,000 incoming messages through the event bus, sent from another thread
// as the socket thread does: GUI-thread time per message, cache writes, and
// the longest single stretch the GUI thread was busy; (3) a history answer of
// 10,000 messages on a chat with an empty cache, each message decoded on
// another thread as the socket thread does, merged and cached: the time until
// it is all cached, the GUI thread's longest stall and the heap held per
// message; (4) reopening that chat from its cache, with the same history
// answered again: the time until it is shown and the longest stall
// (chatmodel_reopen_stall_ms).
// Prints "figure: value" lines; the last one is chatmodel_longest_stall_ms,
// the longest GUI stall of (2), (3) and (4). The *_cpu_ms figures are the GUI
// thread's own CPU time in its longest event, which a busy machine does not inflate.

#include "BenchSupport.h"
#include "ChatHistory.h"

#include "model/ChatMessage.h"
#include "persistence/Storage.h"
#include "platform/keychain/CachingKeychainBackend.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "session/CachingService.h"
#include "session/ChatModel.h"
#include "session/EventBus.h"
#include "session/EventHandlers.h"
#include "json/JSON.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>

#include <boost/json/parse.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

using namespace mivora;
using namespace mivora::bench;

namespace {

// Times every event the GUI thread delivers: wall time and the thread's own CPU time.
class TimedApplication : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (QThread::currentThread() != thread())
            return QCoreApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const qint64 cpuStart = threadCpuNs();
        const bool result = QCoreApplication::notify(receiver, event);
        const qint64 spent = timer.nsecsElapsed();
        busyNs += spent;
        longestNs = std::max(longestNs, spent);
        longestCpuNs = std::max(longestCpuNs, threadCpuNs() - cpuStart);
        return result;
    }

    void restart()
    {
        busyNs = 0;
        longestNs = 0;
        longestCpuNs = 0;
    }

    qint64 busyNs = 0;
    qint64 longestNs = 0;
    qint64 longestCpuNs = 0;
};

// Counts the saves that reach the store.
class CountingCache : public CachingService
{
public:
    using CachingService::CachingService;
    void save(const Messages &messages, const QString &threadId, const QString &user,
        std::optional<quint64> since) override
    {
        ++saves;
        CachingService::save(messages, threadId, user, since);
    }
    std::atomic<int> saves = 0;
};

// A cached history: operator and user messages, some with buttons, postbacks or an image.
CachingService::Messages history(int count)
{
    const QDateTime start(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    static const char *const texts[] = {"Здравствуйте! Чем могу помочь?", "Your order is on its way",
        "Доставка завтра с 10 до 14", "Please check the \"status\" page", "Спасибо ✓"};
    CachingService::Messages messages;
    messages.reserve(count);
    for (int i = 0; i < count; ++i) {
        const bool user = i % 3 == 0;
        ChatMessage::Parameters parameters {.mid = QStringLiteral("mid-%1").arg(i),
            .text = QString::fromUtf8(texts[i % 5]) + QStringLiteral(" #%1").arg(i),
            .originator = user
                ? Originator::withServiceText(QStringLiteral("user"))
                : Originator::withServiceText(QStringLiteral("agent"), QStringLiteral("agent-%1").arg(i % 50),
                    QStringLiteral("Оператор %1").arg(i % 50)),
            .status = MessageStatus(MessageStatus::Case::sent),
            .type = user ? MsgBound::inbound : MsgBound::outbound,
            .date = start.addSecs(i * 7)};
        if (i % 4 == 1) {
            parameters.buttons = QList<ButtonInfo> {ButtonInfo::withTypeText(QStringLiteral("postback"),
                QStringLiteral("menu-%1").arg(i % 8), QStringLiteral("Пункт %1").arg(i % 8))};
        }
        if (i % 6 == 0) {
            parameters.attachments
                = QList<AttachData> {std::make_shared<ImageAttachment>(ImageAttachment::Parameters {
                    .url = QUrl(QStringLiteral("https://files.example.com/%1/photo.jpg").arg(i)),
                    .filename = QStringLiteral("photo.jpg"),
                    .filesize = quint64(10000 + i)})};
        }
        messages.append(std::make_shared<ChatMessage>(parameters));
    }
    return messages;
}

ChatModel::Parameters chatParameters(const QString &thread)
{
    MessageData::Parameters message;
    message.msg = Msg(Msg::Parameters {.mid = QStringLiteral("mid-0"), .text = QStringLiteral("Welcome")});
    message.type = MsgBound::outbound;
    message.sessionId = QStringLiteral("session-1");
    message.time = QStringLiteral("2024-05-01T09:00:00.000Z");
    return ChatModel::Parameters {.companyId = QStringLiteral("company"),
        .threadId = thread,
        .sessionId = QStringLiteral("session-1"),
        .userId = QStringLiteral("user-1"),
        .message = MessageData(message),
        .theme = Session::Theme::defaultTheme(thread)};
}

// Heap bytes in use (malloc's own count: freed pages kept for reuse do not count).
long long heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// Delivers each item as the socket thread's "message" listener does, from a thread of its own.
void answerHistory(const QString &thread, const QString &route, const boost::json::array &history)
{
    QThread *socketThread = QThread::create([&] {
        EventHandlers::Context context;
        context.threadId = thread;
        context.route = route;
        for (const boost::json::value &item : history)
            EventHandlers::handleMessage(socketio::Items {item}, context);
    });
    socketThread->start();
    socketThread->wait();
    delete socketThread;
}

void spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 120000)
            std::abort();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace

int main(int argc, char **argv)
{
    reuseFreedPages();
    // Nothing here reaches a server: the socket's connection attempts go to a closed port.
    qputenv("MIVORA_SERVICE_URL", "https://127.0.0.1:9");
    TimedApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("mivora.*=false"));
    KeychainBackend::setShared(
        std::make_shared<CachingKeychainBackend>(std::make_shared<InMemoryKeychainBackend>()));

    QTemporaryDir dir;
    Storage::Options options;
    options.directoryUrl = QUrl::fromLocalFile(dir.path());
    options.folder = QStringLiteral("chats");
    const QString thread = QStringLiteral("bench-thread");
    const int cached = 10000;
    const QString user = CachingService::userScope(QStringLiteral("user-1"));
    CachingService(std::make_shared<Storage>(options)).save(history(cached), thread, user);
    QFile file(Storage(options).fileUrl(CachingService::storeKey(thread, user)).toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray bytes = file.readAll();

    // (1) Opening, each run on a fresh store (nothing of it in memory).
    constexpr int runs = 9;
    double parse = 1e300;
    double open = 1e300;
    for (int run = 0; run < runs; ++run) {
        parse = std::min(parse, timeMs([&] {
            if (JSON::fromData(bytes).count() != cached)
                std::abort();
        }));
        auto cache = std::make_shared<CachingService>(std::make_shared<Storage>(options));
        keys::cache().register_([cache] { return cache; });
        auto chat = std::make_unique<ChatModel>(chatParameters(thread));
        bool ready = false;
        QObject::connect(chat->chatModel(), &QAbstractItemModel::modelReset, [&] { ready = true; });
        open = std::min(open, timeMs([&] {
            chat->initialize();
            spinUntil([&] { return ready; });
        }));
        if (chat->chat().count() != cached)
            std::abort();
        chat.reset();
        QCoreApplication::processEvents();
    }

    // (2) A burst on an open chat.
    const int burst = 1000;
    auto counting = std::make_shared<CountingCache>(std::make_shared<Storage>(options));
    keys::cache().register_([counting] { return counting; });
    auto chat = std::make_unique<ChatModel>(chatParameters(thread));
    bool ready = false;
    QObject::connect(chat->chatModel(), &QAbstractItemModel::modelReset, [&] { ready = true; });
    chat->initialize();
    spinUntil([&] { return ready; });
    spinUntil([&] { return !chat->isLoading() || chat->chat().count() == cached; });
    // Settle what opening left behind (log appends, the socket's first attempts).
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const int savesBefore = counting->saves;
    app.restart();
    const QDateTime after = chat->chat().last()->date;
    QThread *socketThread = QThread::create([&] {
        for (int i = 0; i < burst; ++i) {
            auto message = std::make_shared<ChatMessage>(
                ChatMessage::Parameters {.mid = QStringLiteral("burst-%1").arg(i),
                    .text = QStringLiteral("Ответ оператора %1").arg(i),
                    .originator = Originator::withServiceText(
                        QStringLiteral("agent"), QStringLiteral("agent-1"), QStringLiteral("Оператор")),
                    .status = MessageStatus(MessageStatus::Case::sent),
                    .type = MsgBound::outbound,
                    .date = after.addMSecs(i + 1)});
            Q_EMIT EventBus::shared().chatMessageSubject(chat->socketClient()->route(), message);
        }
    });
    const double burstMs = timeMs([&] {
        socketThread->start();
        spinUntil([&] { return chat->chat().count() == cached + burst; });
        spinUntil([&] { return !chat->isLoading(); });
    });
    socketThread->wait();
    delete socketThread;
    const int writes = counting->saves - savesBefore;
    const double guiUsPerMessage = double(app.busyNs) / 1000.0 / burst;
    const double longestMs = double(app.longestNs) / 1e6;
    chat.reset();
    keys::cache().reset(FactoryResetOptions::registration);

    // (3) A history answer of 10,000 messages on a chat whose cache is empty.
    const int answered = 10000;
    const QByteArray historyBytes = makeChatHistory(answered);
    const boost::json::array history
        = boost::json::parse(std::string_view(historyBytes.constData(), std::size_t(historyBytes.size())))
              .as_array();
    const QString historyThread = QStringLiteral("bench-history");
    auto historyCache = std::make_shared<CachingService>(std::make_shared<Storage>(options));
    keys::cache().register_([historyCache] { return historyCache; });
    auto historyChat = std::make_unique<ChatModel>(chatParameters(historyThread));
    {
        bool initialized = false;
        QObject::connect(historyChat.get(), &ChatModel::initialized, [&] { initialized = true; });
        historyChat->initialize();
        spinUntil([&] { return initialized; });
    }
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Connected after the models: a message has reached the model when it reaches this.
    // Each chat hears its own connection's route only: the answer goes to the chat given.
    int delivered = 0;
    QObject counter;
    const auto countDeliveries = [&](const QString &chatRoute) {
        QObject::disconnect(&EventBus::shared(), nullptr, &counter, nullptr);
        QObject::connect(&EventBus::shared(), &EventBus::chatMessageSubject, &counter,
            [&delivered, chatRoute](const QString &route, const std::shared_ptr<ChatMessage> &) {
                if (route == chatRoute)
                    ++delivered;
            });
    };
    const auto answer = [&](const ChatModel &model) {
        const QString route = model.socketClient()->route();
        countDeliveries(route);
        delivered = 0;
        QThread *answering = QThread::create([&] { answerHistory(historyThread, route, history); });
        answering->start();
        spinUntil([&] { return answering->isFinished() && delivered == answered; });
        delete answering;
    };
    const long long heapBefore = heapInUse();
    app.restart();
    const double historyMs = timeMs([&] {
        answer(*historyChat);
        spinUntil([&] { return !historyChat->isLoading(); });
    });
    const int historyRows = historyChat->chat().count();
    // Log appends still on their way.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double historyStallMs = double(app.longestNs) / 1e6;
    const double historyCpuMs = double(app.longestCpuNs) / 1e6;
    const double bytesPerMessage = double(heapInUse() - heapBefore) / answered;
    historyChat.reset();

    // (4) The same chat reopened from its cache; the server answers the history again.
    app.restart();
    auto reopened = std::make_unique<ChatModel>(chatParameters(historyThread));
    bool shown = false;
    QObject::connect(reopened->chatModel(), &QAbstractItemModel::modelReset, [&] { shown = true; });
    const double reopenMs = timeMs([&] {
        reopened->initialize();
        spinUntil([&] { return shown; });
    });
    if (reopened->chat().count() != historyRows)
        std::abort();
    answer(*reopened);
    spinUntil([&] { return !reopened->isLoading(); });
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double reopenStallMs = double(app.longestNs) / 1e6;
    const double reopenCpuMs = double(app.longestCpuNs) / 1e6;
    reopened.reset();
    keys::cache().reset(FactoryResetOptions::registration);

    std::printf("cache_messages: %d\n", cached);
    std::printf("cache_bytes: %lld\n", static_cast<long long>(bytes.size()));
    figure("json_parse_ms", parse);
    figure("chatmodel_open_ms", open);
    std::printf("burst_messages: %d\n", burst);
    figure("burst_wall_ms", burstMs);
    figure("burst_gui_us_per_message", guiUsPerMessage);
    std::printf("burst_writes: %d\n", writes);
    figure("burst_longest_gui_stall_ms", longestMs);
    std::printf("history_messages: %d\n", answered);
    figure("history_cached_ms", historyMs);
    figure("history_longest_gui_stall_ms", historyStallMs);
    figure("history_longest_gui_cpu_ms", historyCpuMs);
    figure("chatmodel_bytes_per_message", bytesPerMessage);
    figure("reopen_ms", reopenMs);
    figure("chatmodel_reopen_stall_ms", reopenStallMs);
    figure("reopen_longest_gui_cpu_ms", reopenCpuMs);
    figure("chatmodel_open_vs_parse", open / parse);
    figure("chatmodel_longest_stall_ms", std::max({longestMs, historyStallMs, reopenStallMs}));
    return 0;
}
