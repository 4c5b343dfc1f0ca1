// The chat state without a server: its socket never connects (the service base
// is a closed loopback port) and tests that need a connected chat record the
// sends through a transport of their own.
#include "session/ChatModel.h"

#include "SessionTestSupport.h"
#include "persistence/FileSystemError.h"
#include "persistence/Storage.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "session/ChatBindings.h"
#include "session/ChatSender.h"
#include "session/EventBus.h"
#include "session/SocketQuery.h"
#include "support/TaskOutcome.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mivora;
using namespace sessiontest;

namespace {

// Before the library reads it: nothing here reaches a real host.
const bool serviceOnLoopback = [] {
    qputenv("MIVORA_SERVICE_URL", "https://127.0.0.1:9");
    return true;
}();

class FailingModelStorage : public Storage
{
public:
    using Storage::Storage;
    void removeAll() override { throw StorageError(StorageError::Kind::createFile); }
};

// What a recording transport was asked to emit.
struct Sent
{
    QList<boost::json::object> messages;
    // The acknowledgement callback of each message.
    QList<socketio::AckCallback> acks;
    QList<ActionData> actions;
    QStringList postbacks;
};

class ChatModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serviceOnLoopback && dir.isValid());
        KeychainBackend::setShared(keychain);
        useStore(std::make_shared<Storage>(options()));
    }
    void TearDown() override
    {
        testers.clear();
        models.clear();
        keys::cache().reset(FactoryResetOptions::registration);
        // The saves the models left go out before the folder goes.
        EXPECT_TRUE(test::waitUntil([&] { return cache.use_count() == 1; }));
        KeychainBackend::setShared(nullptr);
    }

    Storage::Options options() const
    {
        Storage::Options options;
        options.directoryUrl = QUrl::fromLocalFile(dir.path());
        options.folder = QStringLiteral("chats");
        return options;
    }
    void useStore(std::shared_ptr<Storage> store)
    {
        cache = std::make_shared<CachingService>(std::move(store));
        keys::cache().register_([cache = cache] { return cache; });
    }

    static MessageData sessionMessage(
        const QString &mid = QStringLiteral("first"), std::optional<Originator> originator = std::nullopt)
    {
        MessageData::Parameters parameters;
        parameters.originator = originator;
        parameters.msg = Msg(Msg::Parameters {.mid = mid, .text = QStringLiteral("Welcome")});
        parameters.type = MsgBound::outbound;
        parameters.sessionId = QStringLiteral("session-1");
        parameters.time = QStringLiteral("2024-05-10T11:00:00.000Z");
        return MessageData(parameters);
    }

    // A model for `thread`, watched by the model tester; its resets are counted.
    ChatModel &model(
        const QString &thread = QStringLiteral("thread-1"), MessageData message = sessionMessage())
    {
        auto made = std::make_unique<ChatModel>(ChatModel::Parameters {.companyId = QStringLiteral("company"),
            .threadId = thread,
            .sessionId = QStringLiteral("session-1"),
            .userId = QStringLiteral("user-1"),
            .message = std::move(message),
            .theme = Session::Theme::defaultTheme(thread)});
        ChatModel &result = *made;
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            result.chatModel(), QAbstractItemModelTester::FailureReportingMode::Warning));
        QObject::connect(result.chatModel(), &QAbstractItemModel::modelReset, [this] { ++resets; });
        models.push_back(std::move(made));
        return result;
    }
    // Started: cached history read, bus followed (the socket never connects).
    ChatModel &started(const QString &thread = QStringLiteral("thread-1"))
    {
        ChatModel &chat = model(thread);
        QSignalSpy done(&chat, &ChatModel::initialized);
        chat.initialize();
        // It may be over before initialize() returns.
        EXPECT_TRUE(!done.isEmpty() || done.wait(15000));
        return chat;
    }
    // Records sends instead of emitting; `connected` answers the connection check.
    void record(ChatModel &chat, const bool &connected)
    {
        chat.sender().setTransport(ChatSender::Transport {
            .isConnected = [&connected] { return connected; },
            .send =
                [this](const boost::json::object &m, socketio::AckCallback onAck) {
                    sent.messages.append(m);
                    sent.acks.append(std::move(onAck));
                    return true;
                },
            .post =
                [this](const ActionData &a) {
                    sent.actions.append(a);
                    return true;
                },
            .sendPostback =
                [this](const Postback &p) {
                    sent.postbacks.append(p.value);
                    return true;
                },
            .statusText = [] { return QStringLiteral("connected"); },
        });
    }

    static void receive(const QString &thread, const Message &message)
    {
        Q_EMIT EventBus::shared().chatMessageSubject(thread, message);
    }
    static void receive(const QString &thread, const char *eventJson)
    {
        Q_EMIT EventBus::shared().eventDataSubject(
            thread, JSONDecoder().decode<EventData>(QByteArray(eventJson)));
    }
    // Runs a task to its end; its exception, if any.
    static std::exception_ptr run(QCoro::Task<> task)
    {
        const auto outcome = test::awaitTask(completion(std::move(task)));
        return outcome.error;
    }
    static QCoro::Task<bool> completion(QCoro::Task<> task)
    {
        co_await std::move(task);
        co_return true;
    }
    static QStringList rows(const ChatModel &chat) { return mids(chat.chat().messages().items()); }

    QTemporaryDir dir;
    std::shared_ptr<InMemoryKeychainBackend> keychain = std::make_shared<InMemoryKeychainBackend>();
    std::shared_ptr<CachingService> cache;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    std::vector<std::unique_ptr<ChatModel>> models;
    Sent sent;
    int resets = 0;
};

} // namespace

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
    // The cache holds the session's message (older text) and two more.
    cache->save({message({.mid = "first", .text = "old", .seconds = -7200}),
                    message({.mid = "a", .text = "1"}), message({.mid = "b", .text = "2", .seconds = 10})},
        QStringLiteral("thread-1"));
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
    EXPECT_EQ(
        mids(Storage(options()).load<CachingService::Messages>(QStringLiteral("thread-1"))), rows(chat));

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

    // Typing names the session's last originator; unknown kinds are only logged.
    LogLines ui(sharedLoggerService().ui.wrappedValue());
    const int count = chat.chat().count();
    receive(t, R"({"type":"typing","timeout":3000})");
    ASSERT_TRUE(chat.typingEvent());
    EXPECT_EQ(chat.typingEvent()->originator, u"User");
    EXPECT_EQ(chat.typingEvent()->timeout, 3000);
    receive(t, R"({"type":"zzz"})");
    EXPECT_EQ(chat.chat().count(), count);
    EXPECT_FALSE(ui.lines().isEmpty());
}

TEST_F(ChatModelTest, PostbacksAreDebouncedRatesGoAtOnce)
{
    ChatModel &chat = started();
    const bool connected = true;
    record(chat, connected);
    actionDataSubject().send(ActionData(std::make_shared<Postback>(Postback::withValue("one", "One"))));
    actionDataSubject().send(ActionData(std::make_shared<Postback>(Postback::withValue("two", "Two"))));
    actionDataSubject().send(ActionData(RateAction {}));
    // The rating goes out on the next turn, before the postbacks settle.
    ASSERT_TRUE(test::waitUntil([&] { return !sent.actions.isEmpty(); }));
    EXPECT_EQ(sent.actions[0].kind(), ActionData::Case::rate);
    EXPECT_TRUE(sent.postbacks.isEmpty());

    ASSERT_TRUE(test::waitUntil([&] { return !sent.postbacks.isEmpty(); }));
    test::spinFor(ChatBindings::postbackQuiet * 2);
    EXPECT_EQ(sent.postbacks, QStringList {"two"});
    QStringList echoes;
    for (const Message &m : chat.chat().messages()) {
        if (m->text == u"One" || m->text == u"Two")
            echoes.append(*m->text);
    }
    EXPECT_EQ(echoes, QStringList {"Two"});
    EXPECT_EQ(chat.chat().last()->type, MsgBound::inbound);
    EXPECT_EQ(chat.chat().last()->status->kind(), MessageStatus::Case::sent);
    // Other kinds on the action bus are not sent.
    actionDataSubject().send(ActionData(ReadAction {.date = at(0)}));
    test::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(sent.actions.size(), 1);
}

TEST_F(ChatModelTest, SetupInfoAndTypingHook)
{
    ChatModel &chat = started();
    const bool connected = true;
    record(chat, connected);
    SetupMessage setup;
    setup.msgCount = 7;
    Q_EMIT EventBus::shared().setupMessageSubject(QStringLiteral("thread-1"), setup);
    ASSERT_TRUE(chat.setupServerEvent());
    EXPECT_EQ(*chat.setupServerEvent()->msgCount, 7);
    // Every info answers with one read receipt; another chat's does not.
    Q_EMIT EventBus::shared().infoMessageSubject(QStringLiteral("thread-1"), InfoMessage {});
    Q_EMIT EventBus::shared().infoMessageSubject(QStringLiteral("thread-2"), InfoMessage {});
    // The screens' typing hook shows the local indicator and sends the action.
    Q_EMIT EventBus::shared().typingActionSubject(
        ActionData(std::make_shared<TypingEvent>(TypingEvent::withUuid(std::nullopt))));
    ASSERT_TRUE(chat.typingEvent());
    EXPECT_EQ(chat.typingEvent()->originator, u"👀");
    EXPECT_EQ(chat.typingEvent()->timeout, 6000);
    ASSERT_TRUE(test::waitUntil([&] { return sent.actions.size() == 2; }));
    EXPECT_EQ(sent.actions[0].kind(), ActionData::Case::read);
    EXPECT_EQ(sent.actions[1].kind(), ActionData::Case::typing);
    test::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(sent.actions.size(), 2);
}

TEST_F(ChatModelTest, SendingNeedsAConnection)
{
    ChatModel &chat = started();
    bool connected = false;
    record(chat, connected);
    chat.cacheChat();
    ASSERT_TRUE(test::waitUntil([&] { return !chat.isLoading(); }));

    const Message own = message({.mid = "own",
        .text = "hello",
        .seconds = 1,
        .type = MsgBound::inbound,
        .status = MessageStatus::Case::sending});
    chat.merge(own);
    chat.sendMessage(own);
    chat.sendAction(ActionData(ReadAction {.date = at(0)}));
    EXPECT_TRUE(chat.isLoading());
    EXPECT_TRUE(own->status->isError());
    EXPECT_EQ(own->status->errorEvent()->message(), u"Not Connected");
    EXPECT_EQ(chat.chatModel()->data(chat.chatModel()->index(1), MessageStore::StatusRole),
        QStringLiteral("error"));

    // Once connected, nothing left over is sent; a new message goes out on a later turn.
    connected = true;
    const Message next = message({.mid = "next",
        .text = "again",
        .seconds = 2,
        .type = MsgBound::inbound,
        .status = MessageStatus::Case::sending});
    chat.merge(next);
    chat.sendMessage(next);
    EXPECT_TRUE(sent.messages.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return sent.messages.size() == 1; }));
    EXPECT_EQ(QString::fromStdString(std::string(sent.messages[0].at("msg").at("mid").as_string())), u"next");

    // Typed text: the same text twice is sent once, with or without a connection.
    connected = false;
    const TypedContent typed {.alreadyTypedText = QStringLiteral("hel"), .mid = QStringLiteral("own")};
    LogLines global;
    chat.sendTypedContent(typed);
    chat.sendTypedContent(typed);
    EXPECT_EQ(chat.typedText(), u"hel");
    ASSERT_TRUE(test::waitUntil([&] { return sent.actions.size() == 1; }));
    EXPECT_EQ(global.linesStartingWith(QStringLiteral("Error while emitting typed text ")).size(), 1);
}

TEST_F(ChatModelTest, AMessageWithoutAcknowledgementTurnsErrorUntilTheServerConfirmsIt)
{
    ChatModel &chat = started();
    const bool connected = true;
    record(chat, connected);
    const auto own = [&](const char *mid, int seconds) {
        const Message made = message({.mid = mid,
            .text = mid,
            .seconds = seconds,
            .type = MsgBound::inbound,
            .status = MessageStatus::Case::sending});
        chat.merge(made);
        chat.sendMessage(made);
        return made;
    };
    const Message lost = own("lost", 1);
    const Message timedOut = own("timed-out", 2);
    const Message answered = own("answered", 3);
    const Message echoed = own("echoed", 4);
    ASSERT_TRUE(test::waitUntil([&] { return sent.acks.size() == 4; }));

    // The server's copy of "echoed" comes before its acknowledgement times out.
    receive(QStringLiteral("thread-1"),
        message({.mid = "echoed", .text = "echoed", .seconds = 4, .type = MsgBound::inbound,
            .status = MessageStatus::Case::sent}));
    ASSERT_EQ(echoed->status->kind(), MessageStatus::Case::sent);

    using socketio::AckResult;
    using socketio::AckStatus;
    sent.acks[0](AckResult::withoutAnswer(AckStatus::failed, QStringLiteral("connection lost")));
    sent.acks[1](AckResult::withoutAnswer(AckStatus::timedOut));
    // An answer whose text is the marker is an answer all the same.
    sent.acks[2](AckResult {.status = AckStatus::answered, .items = socketio::Items {"NO ACK"}, .error = {}});
    sent.acks[3](AckResult::withoutAnswer(AckStatus::timedOut));
    ASSERT_TRUE(test::waitUntil([&] { return lost->status->isError() && timedOut->status->isError(); }));
    EXPECT_EQ(lost->status->errorEvent()->message(), u"No acknowledgement: connection lost");
    EXPECT_EQ(timedOut->status->errorEvent()->message(), u"No acknowledgement: timed out");
    test::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(answered->status->kind(), MessageStatus::Case::sending);
    EXPECT_EQ(echoed->status->kind(), MessageStatus::Case::sent);
    EXPECT_EQ(chat.chatModel()->data(chat.chatModel()->index(1), MessageStore::StatusRole), QStringLiteral("error"));

    // After a reconnect the server confirms both: each stays one row, sent.
    receive(QStringLiteral("thread-1"), R"({"type":"message-accepted","mid":"lost"})");
    receive(QStringLiteral("thread-1"),
        message({.mid = "timed-out", .text = "timed-out", .seconds = 2, .type = MsgBound::inbound,
            .status = MessageStatus::Case::sent}));
    ASSERT_TRUE(test::waitUntil([&] {
        return lost->status->kind() == MessageStatus::Case::sent
            && timedOut->status->kind() == MessageStatus::Case::sent;
    }));
    EXPECT_EQ(rows(chat), (QStringList {"first", "lost", "timed-out", "answered", "echoed"}));
}

TEST_F(ChatModelTest, APendingSaveIsFlushedWhenTheModelGoes)
{
    {
        ChatModel &chat = started();
        chat.merge(message({.mid = "kept", .text = "x", .seconds = 1}));
        testers.clear();
        models.clear();
    }
    ASSERT_TRUE(test::waitUntil([&] {
        try {
            return mids(Storage(options()).load<CachingService::Messages>(QStringLiteral("thread-1")))
                .contains(QStringLiteral("kept"));
        } catch (...) {
            return false;
        }
    }));
}
