// The chat state without a server: construction, the cached history, received
// messages and event rows.
#include "ChatModelFixture.h"

#include "core/MainThread.h"
#include "support/Wait.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>

using namespace mivora;
using namespace sessiontest;
using namespace chatmodeltest;

TEST_F(ChatModelTest, ConstructionAndClearCache)
{
    ChatModel &chat = model();
    ASSERT_EQ(rows(chat), QStringList {"first"});
    EXPECT_EQ(chat.chat().messages().at(0)->text, u"Welcome");
    ASSERT_EQ(chat.channel().originators.size(), 1);
    const Originator &user = chat.channel().originators[0];
    EXPECT_EQ(user.service, OriginatorServiceType::user);
    EXPECT_EQ(user.id, u"user-1");
    EXPECT_EQ(user.name, u"User");
    EXPECT_EQ(chat.query()->channel, u"mobile");
    EXPECT_EQ(chat.query()->threadId, u"thread-1");

    // A failing removal leaves the list; a working one empties it (a reset).
    useStore(std::make_shared<FailingModelStorage>(options()));
    ChatModel &failing = model(QStringLiteral("thread-2"));
    EXPECT_TRUE(run(failing.clearCache()));
    EXPECT_EQ(rows(failing), QStringList {"first"});
    useStore(std::make_shared<Storage>(options()));
    ChatModel &working = model(QStringLiteral("thread-3"));
    const int before = resets;
    EXPECT_FALSE(run(working.clearCache()));
    EXPECT_TRUE(rows(working).isEmpty());
    EXPECT_EQ(resets, before + 1);
}

TEST_F(ChatModelTest, InitializeShowsTheCachedHistoryOnce)
{
    // The user's cache holds the session's message (older text) and two more.
    cache->save({message({.mid = "first", .text = "old", .seconds = -7200}),
                    message({.mid = "a", .text = "1"}), message({.mid = "b", .text = "2", .seconds = 10})},
        QStringLiteral("thread-1"), CachingService::userScope(QStringLiteral("user-1")));
    ChatModel &chat = started();
    EXPECT_EQ(rows(chat), (QStringList {"first", "a", "b"}));
    EXPECT_EQ(chat.chat().messages().at(0)->text, u"Welcome");
    EXPECT_TRUE(chat.isLoading());
    const int resetsAfterLoad = resets;

    // A second call does nothing.
    QSignalSpy again(&chat, &ChatModel::initialized);
    chat.initialize();
    test::spinFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(again.isEmpty());
    EXPECT_EQ(resets, resetsAfterLoad);
}

// A cache without the session's message: the message takes its place by date
// among the cached ones, the very entry the chat held, with its frozen copy.
TEST_F(ChatModelTest, ACachedHistoryWithoutTheSessionsMessageTakesItInDateOrder)
{
    cache->save({message({.mid = "a", .text = "1", .seconds = -7200}), message({.mid = "b", .text = "2"})},
        QStringLiteral("thread-1"), CachingService::userScope(QStringLiteral("user-1")));
    ChatModel &chat = model();
    const std::shared_ptr<ChatMessage> held = chat.chat().messages().at(0);
    QSignalSpy done(&chat, &ChatModel::initialized);
    chat.initialize();
    ASSERT_TRUE(!done.isEmpty() || done.wait(15000));
    EXPECT_EQ(rows(chat), (QStringList {"a", "first", "b"}));
    EXPECT_EQ(chat.chat().messages().at(1), held);
    const std::shared_ptr<const ChatMessage> frozen = chat.chat().frozen(QStringLiteral("first"));
    ASSERT_NE(frozen, nullptr);
    EXPECT_NE(frozen.get(), held.get());
    EXPECT_EQ(frozen->text, u"Welcome");
    EXPECT_EQ(chat.chat().frozen(QStringLiteral("b"))->text, u"2");
}

TEST_F(ChatModelTest, ReceivedMessages)
{
    ChatModel &chat = started();
    const int resetsBefore = resets;
    receive(QStringLiteral("thread-1"), message({.mid = "a", .text = "hi", .seconds = 1}));
    // Another chat's records are ignored.
    receive(QStringLiteral("thread-2"), message({.mid = "other", .text = "x", .seconds = 2}));
    // The user's own button press comes back from the server: dropped (the echo shows it).
    receive(QStringLiteral("thread-1"),
        message(
            {.mid = "pb", .text = "Yes", .seconds = 3, .type = MsgBound::inbound, .postbackValue = "yes"}));
    // An operator's message with a postback is merged.
    receive(QStringLiteral("thread-1"),
        message({.mid = "op", .text = "Choose", .seconds = 4, .postbackValue = "menu"}));
    // Merged at once: the second of two equal texts in one turn repeats the first.
    receive(QStringLiteral("thread-1"), message({.mid = "r1", .text = "same", .seconds = 5}));
    receive(QStringLiteral("thread-1"), message({.mid = "r2", .text = "same", .seconds = 6}));
    EXPECT_EQ(rows(chat), (QStringList {"first", "a", "op", "r1"}));
    EXPECT_EQ(resets, resetsBefore);

    // A burst is one write, off the GUI thread, and the file follows the list.
    ASSERT_TRUE(test::waitUntil([&] { return !chat.isLoading(); }));
    EXPECT_EQ(mids(Storage(options()).load<CachingService::Messages>(cacheKey(QStringLiteral("thread-1")))),
        rows(chat));

    // The received object is never changed (log lines read it on other threads):
    // the row is a copy of it, and the acceptance and a newer copy change only the row.
    const Message received
        = message({.mid = "b", .text = "one", .seconds = 7, .status = MessageStatus::Case::sending});
    receive(QStringLiteral("thread-1"), received);
    receive(QStringLiteral("thread-1"), R"({"type":"message-accepted","mid":"b"})");
    receive(QStringLiteral("thread-1"), message({.mid = "b", .text = "two", .seconds = 7}));
    const Message row = chat.chat().last();
    ASSERT_EQ(row->mid, u"b");
    EXPECT_NE(row.get(), received.get());
    EXPECT_EQ(row->text, u"two");
    EXPECT_EQ(row->status->kind(), MessageStatus::Case::sent);
    EXPECT_EQ(received->text, u"one");
    EXPECT_EQ(received->status->kind(), MessageStatus::Case::sending);
}

namespace {

// What the socket thread sends on `route`: messages "h0".. in that order, all
// of one date (equal dates keep their order of arrival in the list).
void sendHistory(const QString &route, int count)
{
    QThread *socket = QThread::create([route, count] {
        for (int i = 0; i < count; ++i) {
            Q_EMIT EventBus::shared().chatMessageSubject(route,
                message({.mid = QStringLiteral("h%1").arg(i),
                    .text = QStringLiteral("text %1").arg(i),
                    .seconds = 10}));
        }
    });
    socket->start();
    const bool ended = socket->wait(60000);
    delete socket;
    ASSERT_TRUE(ended);
}

QStringList historyMids(int count, QStringList before = {})
{
    for (int i = 0; i < count; ++i)
        before.append(QStringLiteral("h%1").arg(i));
    return before;
}

} // namespace

// A history the socket thread sends at once is merged in arrival order, in
// shares: what is posted to the GUI thread after it arrived runs before its end
// is merged, so the GUI thread is never held by the whole of it.
TEST_F(ChatModelTest, AHistoryFromTheSocketThreadIsMergedInOrderInShares)
{
    ChatModel &chat = started();
    // A share of no length: one record per turn.
    ChatBindings *bindings = chat.findChild<ChatBindings *>();
    ASSERT_NE(bindings, nullptr);
    bindings->setShare(std::chrono::nanoseconds(0));
    constexpr int count = 300;
    sendHistory(chat.socketClient()->route(), count);
    int rowsBeforeMarker = -1;
    runOnMain([&] { rowsBeforeMarker = chat.chat().count(); });
    ASSERT_TRUE(test::waitUntil([&] { return chat.chat().count() == count + 1; }, std::chrono::seconds(60)));
    EXPECT_EQ(rowsBeforeMarker, 2);
    EXPECT_EQ(rows(chat), historyMids(count, {QStringLiteral("first")}));
}

// A chat left while its history is still on the way to the GUI thread saves
// all of it: reopened from the cache, every message is there once, in order.
// What still waited is merged in shares on later turns, into a list of its own.
TEST_F(ChatModelTest, AChatLeftDuringItsHistoryKeepsAllOfItInTheCache)
{
    const long idle = cache.use_count();
    constexpr int count = 3000;
    QPointer<MessageStore> list;
    {
        ChatModel &chat = started();
        sendHistory(chat.socketClient()->route(), count);
        // A share reaches the chat, then it is left.
        QCoreApplication::processEvents();
        list = chat.chatModel();
        testers.clear();
        models.clear();
    }
    EXPECT_TRUE(list.isNull()) << "the chat's own list goes with it";
    ASSERT_TRUE(test::waitUntil([&] { return cache.use_count() == idle; }, std::chrono::seconds(60)));
    ChatModel &reopened = started();
    EXPECT_EQ(rows(reopened), historyMids(count, {QStringLiteral("first")}));
}

// A clear right after a chat was left during its history removes all of it:
// the left chat's drain, still merging when the clear is over, saves nothing.
TEST_F(ChatModelTest, AClearAfterLeavingDuringTheHistoryLeavesNothingOnDisk)
{
    ChatModel &clearing = model(QStringLiteral("thread-2"));
    const long idle = cache.use_count();
    QPointer<ChatBindings> draining;
    {
        ChatModel &chat = started();
        draining = chat.findChild<ChatBindings *>();
        ASSERT_NE(draining, nullptr);
        // One record per turn: the drain outlasts the clear.
        draining->setShare(std::chrono::nanoseconds(0));
        sendHistory(chat.socketClient()->route(), 3000);
        QCoreApplication::processEvents();
        testers.erase(testers.begin() + 1);
        models.erase(models.begin() + 1);
    }
    EXPECT_FALSE(run(clearing.clearCache()));
    EXPECT_FALSE(draining.isNull()) << "the clear ended before the drain";
    ASSERT_TRUE(test::waitUntil([&] { return cache.use_count() == idle; }, std::chrono::seconds(60)));
    EXPECT_TRUE(cache->decoratee()->isEmpty());
}

namespace {

// A cache whose removal, once over and counted, waits for `over` to run on the
// GUI thread: what runs there before the clear hears that the removal is done.
class ClearWaitingCache : public CachingService
{
public:
    using CachingService::CachingService;
    void removeAll() override
    {
        CachingService::removeAll();
        if (!over)
            return;
        QSemaphore ran;
        runOnMain([&] {
            over();
            ran.release();
        });
        ran.acquire();
    }
    void save(const Messages &messages, const QString &threadId, const QString &user,
        std::optional<quint64> since) override
    {
        const auto counted = qScopeGuard([this] { ++saves; });
        CachingService::save(messages, threadId, user, since);
    }

    std::function<void()> over;
    std::atomic<int> saves = 0;
};

} // namespace

// A save that starts between the removal's end and the chat's reset, of the
// chat on screen or of one left then, does not write the list back.
TEST_F(ChatModelTest, ASaveAsAClearEndsDoesNotWriteTheListBack)
{
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "left" : "on screen");
        auto clearing = std::make_shared<ClearWaitingCache>(std::make_shared<Storage>(options()));
        cache = clearing;
        keys::cache().register_([clearing] { return clearing; });
        const QString thread = leave ? QStringLiteral("thread-left") : QStringLiteral("thread-shown");
        ChatModel &chat = model(thread);
        clearing->over = [&] {
            const int before = clearing->saves;
            chat.merge(message({.mid = "late", .text = "after the removal"}));
            if (leave) {
                testers.clear();
                models.clear();
            }
            EXPECT_TRUE(test::waitUntil([&] { return clearing->saves > before; }));
        };
        EXPECT_FALSE(run(chat.clearCache()));
        clearing->over = nullptr;
        QFile file(clearing->decoratee()->fileUrl(cacheKey(thread)).toLocalFile());
        const QByteArray stored = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        EXPECT_FALSE(stored.contains("\"first\"")) << stored.toStdString();
        testers.clear();
        models.clear();
    }
}

// The record queue goes on whatever a receiver does, and keeps arrival order
// for every thread: a record sent on the GUI thread waits behind those the
// socket thread sent before it.
TEST_F(ChatModelTest, TheRecordQueueKeepsArrivalOrderPastAThrowingReceiver)
{
    ChatBindings bindings(QStringLiteral("route-1"));
    bindings.subscribe();
    QStringList received;
    QObject::connect(&bindings, &ChatBindings::messageReceived, [&](const Message &m) {
        received.append(m->mid);
        if (received.size() == 10)
            throw std::runtime_error("receiver failed");
    });
    constexpr int count = 2000;
    sendHistory(QStringLiteral("route-1"), count);
    Q_EMIT EventBus::shared().chatMessageSubject(
        QStringLiteral("route-1"), message({.mid = "gui", .text = "from the GUI thread", .seconds = 10}));
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == count + 1; }, std::chrono::seconds(60)))
        << received.size();
    EXPECT_EQ(received, historyMids(count) << QStringLiteral("gui"));
}

// Records still waiting for the GUI thread when the subscriptions end are
// dropped: a chat that ended shows nothing more of its connection.
TEST_F(ChatModelTest, RecordsWaitingWhenTheSubscriptionsEndAreDropped)
{
    ChatBindings bindings(QStringLiteral("route-1"));
    bindings.subscribe();
    int received = 0;
    QObject::connect(&bindings, &ChatBindings::messageReceived, [&] { ++received; });
    QThread *socket = QThread::create([] {
        for (int i = 0; i < 5; ++i) {
            Q_EMIT EventBus::shared().chatMessageSubject(QStringLiteral("route-1"),
                message(
                    {.mid = QStringLiteral("late-%1").arg(i), .text = QStringLiteral("late"), .seconds = i}));
        }
    });
    socket->start();
    ASSERT_TRUE(socket->wait(60000));
    delete socket;
    bindings.unsubscribe();
    bool settled = false;
    runOnMain([&] { settled = true; });
    ASSERT_TRUE(test::waitUntil([&] { return settled; }));
    EXPECT_EQ(received, 0);
}

// Every received event saves the chat (which ends a busy state), except an
// acceptance or an edit that names no message of the list.
TEST_F(ChatModelTest, ReceivedEventsSaveTheChatUnlessTheyNameNoMessage)
{
    ChatModel &chat = started();
    const QString t = QStringLiteral("thread-1");
    const struct
    {
        const char *event;
        bool saves;
    } cases[] = {
        {R"({"type":"postback","value":"v","caption":"c"})", true},
        {R"({"type":"typing","timeout":3000})", true},
        {R"({"type":"zzz","eventId":"u1"})", true},
        {R"({"type":"message-accepted","mid":"nobody"})", false},
        {R"({"type":"modifyOrDelete","mId":"nobody"})", false},
    };
    // A message's save ends the busy state the start left.
    receive(t, message({.mid = "a", .text = "hi", .seconds = 1}));
    for (const auto &c : cases) {
        ASSERT_TRUE(test::waitUntil([&] { return !chat.isLoading(); })) << c.event;
        QSignalSpy loading(&chat, &ChatModel::isLoadingChanged);
        receive(t, c.event);
        EXPECT_EQ(!loading.isEmpty(), c.saves) << c.event;
    }
    ASSERT_TRUE(test::waitUntil([&] { return !chat.isLoading(); }));
}

TEST_F(ChatModelTest, EventRows)
{
    ChatModel &chat = started();
    const QString t = QStringLiteral("thread-1");
    // Two entries with one mid (as an old cache can hold), then one more.
    chat.merge(message({.mid = "m",
        .text = "1",
        .seconds = 1,
        .type = MsgBound::inbound,
        .status = MessageStatus::Case::sending}));
    const Message second = message({.mid = "x", .text = "2", .seconds = 2});
    chat.merge(second);
    chat.chatModel()->insert(message({.mid = "m",
        .text = "1",
        .seconds = 3,
        .type = MsgBound::inbound,
        .status = MessageStatus::Case::sending}));
    ASSERT_EQ(rows(chat), (QStringList {"first", "m", "x", "m"}));

    receive(t, R"({"type":"postback","value":"v","caption":"c"})");
    EXPECT_EQ(chat.chat().count(), 4) << "a postback event changes nothing";

    receive(t, R"({"type":"message-accepted","mid":"m"})");
    EXPECT_EQ(chat.chat().messages().at(1)->status->kind(), MessageStatus::Case::sending);
    EXPECT_EQ(chat.chat().messages().at(3)->status->kind(), MessageStatus::Case::sent);

    // An edit folds the body into the last entry with the mid, which keeps its date.
    receive(t, R"({"type":"modifyOrDelete","mId":"x","toUpdate":{"mid":"x","text":"edited"}})");
    EXPECT_EQ(second->text, u"edited");
    EXPECT_EQ(second->date, at(2));
    // An edit of an unknown mid with a body enters through the merge.
    receive(t, R"({"type":"modifyOrDelete","mId":"new","toUpdate":{"mid":"new","text":"late"}})");
    EXPECT_TRUE(chat.chat().messages().contains(QStringLiteral("new")));
    // A deletion removes every entry with the mid; an unknown one changes nothing.
    receive(t, R"({"type":"modifyOrDelete","mId":"m"})");
    receive(t, R"({"type":"modifyOrDelete","mId":"gone"})");
    EXPECT_EQ(rows(chat), (QStringList {"first", "x", "new"}));

    // Event rows; the second of two like events in a row is dropped.
    receive(t, R"({"type":"agent-joined","eventId":"j1"})");
    receive(t, R"({"type":"agent-joined","eventId":"j2"})");
    receive(t, R"({"type":"rate","eventId":"r1"})");
    receive(t, R"({"type":"form","eventId":"f1","fields":[]})");
    receive(t, R"({"type":"debugMessage","eventId":"d1"})");
    QStringList kinds;
    for (const Message &m : chat.chat().messages()) {
        if (m->event)
            kinds.append(m->event->typeName());
    }
    EXPECT_EQ(kinds, (QStringList {"agent-joined", "rate", "form", "debugMessage"}));

    // Typing names the session's last originator; an unknown kind is only logged, as its dictionary text.
    LogLines ui(sharedLoggerService().ui.wrappedValue());
    const int count = chat.chat().count();
    receive(t, R"({"type":"typing","timeout":3000})");
    ASSERT_TRUE(chat.typingEvent());
    EXPECT_EQ(chat.typingEvent()->originator, u"User");
    EXPECT_EQ(chat.typingEvent()->timeout, 3000);
    receive(t, R"({"type":"zzz","eventId":"u1"})");
    EXPECT_EQ(chat.chat().count(), count);
    EXPECT_EQ(ui.lines(), QStringList {R"(["event": ["type": "zzz", "eventId": "u1"]])"});
}
