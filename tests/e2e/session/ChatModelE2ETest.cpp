// A chat state against the devserver's scripted chat: opening with the history
// request, sending texts and images, the server's copies, acceptances and the
// operator's answers, a server restart, the cached history of a new model, and
// a second chat that hears none of the first one's traffic, and a form sent from its bubble.
#include "session/ChatModel.h"

#include "RealtimeSupport.h"
#include "network/ClientError.h"
#include "persistence/Storage.h"
#include "session/SessionTestSupport.h"
#include "view/chat/FormBubbleController.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

using namespace mivora;
using namespace mivora::test;

namespace {

// Drives ChatModel over a live socket to the devserver, with a message cache kept in a temporary
// folder. open() creates and connects a model, send() adds a user message and sends it, and
// withText() and texts() read the rows back. Answers arrive asynchronously, so tests wait for a
// visible effect with waitUntil before they check the state. The cache has to be registered before
// the first model is made and has to be free of other holders before the folder is removed.
class ChatModelE2ETest : public RealtimeTest
{
protected:
    void SetUp() override
    {
        RealtimeTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        Storage::Options options;
        options.directoryUrl = QUrl::fromLocalFile(dir.path());
        options.folder = QStringLiteral("chats");
        cache = std::make_shared<CachingService>(std::make_shared<Storage>(options));
        // The factory captures the pointer by value and so is an owner itself. Every resolution
        // gives the same service, which lets one model read what another saved.
        keys::cache().register_([cache = cache] { return cache; });
    }
    void TearDown() override
    {
        // The models go first, then the factory's copy of the pointer. In another order the use
        // count awaited below could not fall to 1, the fixture's own reference.
        models.clear();
        keys::cache().reset(FactoryResetOptions::registration);
        // The saves the models left go out before the folder goes.
        EXPECT_TRUE(waitUntil([&] { return cache.use_count() == 1; }));
        RealtimeTest::TearDown();
    }

    // A random id after the prefix keeps threads, sessions and messages of different tests apart
    // on the server they share.
    static QString fresh(const char *prefix)
    {
        return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    // A model of a conversation with a session id, started and connected.
    ChatModel &open(const QString &thread, const QString &session)
    {
        // The vector holds pointers, so the returned reference stays valid when later calls to
        // open() make it grow. It ends when its element is erased or the fixture is torn down.
        models.push_back(std::make_unique<ChatModel>(parameters(thread, session)));
        ChatModel &chat = *models.back();
        chat.initialize();
        // EXPECT, because an ASSERT can only be used in a function returning void. On a timeout
        // the model is returned unconnected.
        EXPECT_TRUE(
            waitUntil([&] { return chat.socketClient()->status() == socketio::SocketStatus::connected; }));
        return chat;
    }

    static ChatModel::Parameters parameters(const QString &thread, const QString &session)
    {
        MessageData::Parameters message;
        message.msg = Msg(Msg::Parameters {.mid = fresh("welcome-"), .text = QStringLiteral("Welcome")});
        message.type = MsgBound::outbound;
        message.sessionId = session;
        // A fixed date well before the current time used by send(), so the welcome message sorts
        // ahead of everything a test adds.
        message.time = QStringLiteral("2024-01-01T00:00:00.000Z");
        // The user is the same for every model, so two models of one thread share the cached
        // history.
        return ChatModel::Parameters {.companyId = QStringLiteral("company"),
            .threadId = thread,
            .sessionId = session,
            .userId = QStringLiteral("user-hash-secret-1"),
            .message = MessageData(message),
            .theme = Session::Theme::defaultTheme(thread)};
    }

    // The user's new message, merged and sent as the composer does.
    static std::shared_ptr<ChatMessage> send(
        ChatModel &chat, const QString &text, QList<AttachData> attachments = {})
    {
        // An empty text becomes no text at all, so texts() skips such a message. Inbound is the
        // user's side here, outbound the operator's.
        auto message = std::make_shared<ChatMessage>(ChatMessage::Parameters {.mid = fresh("m-"),
            .text = text.isEmpty() ? std::nullopt : std::optional(text),
            .status = MessageStatus(MessageStatus::Case::sending),
            .type = MsgBound::inbound,
            .date = QDateTime::currentDateTimeUtc(),
            .attachments = attachments});
        // Merged first, so the row is already in the chat when the server's copy or the
        // acknowledgement comes back for its mid.
        chat.merge(message);
        chat.sendMessage(message);
        // The caller shares the object with the chat, so later status changes can be read from the
        // returned pointer.
        return message;
    }

    // The first row with exactly this text, or null. The chat owns the message, so the pointer
    // should not be kept past a change of the rows.
    static const ChatMessage *withText(const ChatModel &chat, const QString &text)
    {
        for (const auto &m : chat.chat().messages()) {
            if (m->text == text)
                return m.get();
        }
        return nullptr;
    }
    // Texts in row order. Rows without a text are left out, so the result can be shorter than the
    // chat.
    static QStringList texts(const ChatModel &chat)
    {
        QStringList result;
        for (const auto &m : chat.chat().messages()) {
            if (m->text)
                result.append(*m->text);
        }
        return result;
    }

    QTemporaryDir dir;
    std::shared_ptr<CachingService> cache;
    std::vector<std::unique_ptr<ChatModel>> models;
};

} // namespace

TEST_F(ChatModelE2ETest, OpensSendsAndReceives)
{
    const QString thread = fresh("thread-");
    const QString session = fresh("session-");
    // Created before open(), because the line it looks for is logged while the model initializes.
    sessiontest::LogLines global;
    ChatModel &chat = open(thread, session);
    // Read after connecting, when the socket has its id. It narrows the server log to this
    // connection.
    const QString sid = chat.socketClient()->manager()->defaultSocket()->sid();

    // The query logged, then the history request from the start.
    EXPECT_EQ(global.linesStartingWith(QStringLiteral("initialize, ")).size(), 1);
    // Being connected does not mean that the request has arrived, and the next statement indexes
    // the first entry.
    ASSERT_TRUE(waitUntil(
        [&] { return !serverLog(QStringLiteral("socket"), sid, QStringLiteral("loadHistory")).isEmpty(); }));
    const QJsonObject request = serverLog(QStringLiteral("socket"), sid, QStringLiteral("loadHistory"))[0]
                                    .value(QStringLiteral("args"))
                                    .toArray()[0]
                                    .toObject();
    EXPECT_EQ(request.value(QStringLiteral("sessionId")).toString(), session);
    EXPECT_EQ(request.value(QStringLiteral("offset")).toInt(), -1);

    const auto text = send(chat, QStringLiteral("Hello"));
    // Waiting for the echo before the image is sent fixes the order that the list of texts below
    // relies on.
    ASSERT_TRUE(waitUntil([&] { return withText(chat, QStringLiteral("Echo: Hello")); }));

    // An image: uploaded first, then sent with the server's copy of the file.
    QTemporaryDir files;
    QFile png(files.filePath(QStringLiteral("photo.png")));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(1000, 'x'));
    // Closing flushes the bytes, so the upload reads the complete file.
    png.close();
    const QUrl local = QUrl::fromLocalFile(png.fileName());
    const auto uploaded
        = awaitTask(chat.upload(std::make_shared<ImageAttachment>(
                                    ImageAttachment::Parameters {.url = local, .filename = "photo.png"}),
            local));
    ASSERT_TRUE(uploaded.value) << errorText(uploaded.error).toStdString();
    // Sent with the uploaded attachment and no text. The "photo.png" awaited next is therefore not
    // a text set by this call.
    const auto image = send(chat, {}, {*uploaded.value});
    ASSERT_TRUE(waitUntil([&] { return withText(chat, QStringLiteral("photo.png")); }));

    // The server's copies and acceptances made both sent; every message once, in date order.
    EXPECT_EQ(text->status->kind(), MessageStatus::Case::sent);
    EXPECT_EQ(image->status->kind(), MessageStatus::Case::sent);
    EXPECT_EQ(texts(chat), (QStringList {"Welcome", "Hello", "Echo: Hello", "photo.png"}));
    QSet<QString> seen;
    // Starts invalid, which Qt orders before any valid date, so the first row passes. Equal dates
    // pass too.
    QDateTime previous;
    for (const auto &m : chat.chat().messages()) {
        EXPECT_FALSE(seen.contains(m->mid)) << m->mid.toStdString();
        seen.insert(m->mid);
        EXPECT_LE(previous, m->date);
        previous = m->date;
    }
    ASSERT_EQ(image->attachments.size(), 1);
    EXPECT_TRUE(image->attachments[0].as<ImageAttachment>()->url.toString().startsWith(
        server().restBase().toString()));
}

TEST_F(ChatModelE2ETest, AMessageSentWhileTheServerIsDownTurnsError)
{
    ChatModel &chat = open(fresh("thread-"), fresh("session-"));
    // Kept so that the server can come back on the same port, the one the client keeps trying.
    const quint16 port = server().port();
    server().stop();
    // The client has to notice the loss first. A send before that would go out as on a live link
    // and stay in the sending state.
    ASSERT_TRUE(
        waitUntil([&] { return chat.socketClient()->status() != socketio::SocketStatus::connected; }));
    const auto lost = send(chat, QStringLiteral("while down"));
    // Checked without waiting: with the link known to be down, sendMessage sets the error before
    // it returns.
    EXPECT_TRUE(lost->status->isError());
    EXPECT_TRUE(chat.isLoading());

    ASSERT_TRUE(server().start(port)) << server().error().toStdString();
    // Reconnecting follows the client's own retry timing, hence the explicit limit of 20 seconds.
    ASSERT_TRUE(waitUntil([&] { return chat.socketClient()->status() == socketio::SocketStatus::connected; },
        std::chrono::seconds(20)));
    send(chat, QStringLiteral("after"));
    ASSERT_TRUE(waitUntil([&] { return withText(chat, QStringLiteral("Echo: after")); }));
    // The echo of the later message shows that the link works again, so the missing echo means the
    // failed message was not resent.
    EXPECT_FALSE(withText(chat, QStringLiteral("Echo: while down")));
    EXPECT_TRUE(lost->status->isError());
}

TEST_F(ChatModelE2ETest, ANewModelShowsTheCachedHistoryFirstAndOtherChatsHearNothing)
{
    const QString thread = fresh("thread-");
    const QString session = fresh("session-");
    // Opened first, so it is models[0] and stays in place when the second model is erased.
    ChatModel &other = open(fresh("other-thread-"), fresh("other-session-"));
    const QStringList otherBefore = texts(other);
    {
        ChatModel &first = open(thread, session);
        send(first, QStringLiteral("remember me"));
        ASSERT_TRUE(waitUntil([&] { return withText(first, QStringLiteral("Echo: remember me")); }));
        // Index 1 is the model opened just above. The reference to it is dead from here on.
        models.erase(models.begin() + 1); // flushes its pending save
    }

    // The history is shown before the new model connects.
    ChatModel again(parameters(thread, session));
    std::optional<socketio::SocketStatus> statusAtLoad;
    QStringList textsAtLoad;
    // Connected before initialize(), so the first reset is not missed. The status is captured
    // inside the handler, as it may have changed by the time the wait below returns.
    QObject::connect(again.chatModel(), &QAbstractItemModel::modelReset, [&] {
        statusAtLoad = again.socketClient()->status();
        textsAtLoad = texts(again);
    });
    const QString user = CachingService::userScope(QStringLiteral("user-hash-secret-1"));
    // The save runs in the background, so the cache is polled until it holds the welcome message,
    // the sent text and its echo, three in all. A throwing preload counts as not there yet.
    const bool have = waitUntil([&] {
        try {
            return cache->preload(thread, user).size() >= 3;
        } catch (...) {
            return false;
        }
    });
    ASSERT_TRUE(have);
    again.initialize();
    ASSERT_TRUE(waitUntil([&] { return statusAtLoad.has_value(); }));
    EXPECT_NE(*statusAtLoad, socketio::SocketStatus::connected);
    EXPECT_TRUE(textsAtLoad.contains(QStringLiteral("remember me")));
    EXPECT_TRUE(textsAtLoad.contains(QStringLiteral("Echo: remember me")));

    // The other chat, open all along, got none of it.
    EXPECT_EQ(texts(other), otherBefore);
    EXPECT_FALSE(other.typingEvent());
}

TEST_F(ChatModelE2ETest, MessagesSentWhileTheLinkIsCutArriveAfterTheReconnectOnceAndInOrder)
{
    const QString thread = fresh("thread-");
    const QString session = fresh("session-");
    ChatModel &chat = open(thread, session);
    // Each reconnect brings a new socket id, so this one finds only the first connection's history
    // request.
    const QString firstSid = chat.socketClient()->manager()->defaultSocket()->sid();
    ASSERT_TRUE(waitUntil([&] {
        return !serverLog(QStringLiteral("socket"), firstSid, QStringLiteral("loadHistory")).isEmpty();
    }));

    // Server messages, one a second apart from a fixed start.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    int sent = 0;
    // Builds the next count messages. The counter runs on across calls: the first batch(4) makes
    // op 0 to op 3, the batch(6) after it op 4 to op 9, and three rounds make 30.
    const auto batch = [&](int count) {
        QJsonArray messages;
        for (int i = 0; i < count; ++i, ++sent) {
            // The session makes the id unique to this run, while the number makes it unique within
            // the test.
            const QString mid = QStringLiteral("op-%1-").arg(sent) + session;
            messages.append(QJsonObject {{QStringLiteral("_id"), mid},
                {QStringLiteral("msg"),
                    QJsonObject {{QStringLiteral("mid"), mid}, {QStringLiteral("text"), QStringLiteral("op %1").arg(sent)},
                        {QStringLiteral("type"), QStringLiteral("outbound")}}},
                {QStringLiteral("type"), QStringLiteral("outbound")}, {QStringLiteral("status"), QStringLiteral("sent")},
                {QStringLiteral("sessionId"), session},
                {QStringLiteral("time"), start.addSecs(sent).toString(Qt::ISODateWithMs)}});
        }
        return QJsonObject {
            {QStringLiteral("sessionId"), session}, {QStringLiteral("threadId"), thread}, {QStringLiteral("messages"), messages}};
    };
    QStringList expected;
    for (int cut = 0; cut < 3; ++cut) {
        // Some arrive live, then the link breaks and the rest are only stored.
        ASSERT_TRUE(server().control(QJsonObject {{QStringLiteral("deliver"), batch(4)}}));
        // The cut and the delivery go in one command, so the client has no time to reconnect in
        // between and get the six messages live.
        ASSERT_TRUE(server().control(
            QJsonObject {{QStringLiteral("cut"), true}, {QStringLiteral("deliver"), batch(6)}}));
        // The loss has to be seen first. Otherwise the next wait could pass at once on the old
        // link.
        ASSERT_TRUE(waitUntil(
            [&] { return chat.socketClient()->status() != socketio::SocketStatus::connected; }));
        ASSERT_TRUE(waitUntil([&] { return chat.socketClient()->status() == socketio::SocketStatus::connected; },
            std::chrono::seconds(20)));
    }
    for (int i = 0; i < sent; ++i)
        expected.append(QStringLiteral("op %1").arg(i));

    const auto received = [&] {
        QStringList ops;
        for (const QString &text : texts(chat)) {
            if (text.startsWith(QStringLiteral("op ")))
                ops.append(text);
        }
        return ops;
    };
    // Uses >= so that duplicates end the wait as well; the exact comparison below then reports
    // them.
    EXPECT_TRUE(waitUntil([&] { return received().size() >= sent; })) << received().join(u',').toStdString();
    // Every message once, in order, and the welcome message still first.
    EXPECT_EQ(received(), expected);
    // value(0) gives an empty string for an empty list, so this fails cleanly where an index would
    // be out of range.
    EXPECT_EQ(texts(chat).value(0), QStringLiteral("Welcome"));
    QSet<QString> mids;
    for (const auto &m : chat.chat().messages()) {
        EXPECT_FALSE(mids.contains(m->mid)) << m->mid.toStdString();
        mids.insert(m->mid);
    }
}

TEST_F(ChatModelE2ETest, AMessageSentIntoADeadLinkTurnsErrorInsteadOfStayingSending)
{
    ChatModel &chat = open(fresh("thread-"), fresh("session-"));
    // The server stops answering; the client has not noticed yet.
    ASSERT_TRUE(server().control(QJsonObject {{QStringLiteral("freeze"), true}}));
    const auto lost = send(chat, QStringLiteral("into the void"));
    // The client still takes the link for connected, so the message waits for an acknowledgement.
    // With a link known to be down it would be an error already.
    EXPECT_EQ(lost->status->kind(), MessageStatus::Case::sending);
    // Then the link breaks: the pending acknowledgement fails with it.
    ASSERT_TRUE(server().control(QJsonObject {{QStringLiteral("cut"), true}}));
    ASSERT_TRUE(waitUntil([&] { return lost->status->isError(); }));
    EXPECT_TRUE(lost->status->errorEvent()->message().startsWith(QStringLiteral("No acknowledgement: ")));

    // After the reconnect the chat works again; the lost message stays one row, error.
    ASSERT_TRUE(waitUntil([&] { return chat.socketClient()->status() == socketio::SocketStatus::connected; },
        std::chrono::seconds(20)));
    send(chat, QStringLiteral("after the cut"));
    ASSERT_TRUE(waitUntil([&] { return withText(chat, QStringLiteral("Echo: after the cut")); }));
    EXPECT_TRUE(lost->status->isError());
    // The reconnect neither removes the failed row nor adds a second one for the same mid.
    EXPECT_EQ(chat.chat().messages().indexesOf(lost->mid).size(), 1);
}

// A form the server puts into the chat, filled and sent from its bubble: the
// server gets the form action with the answers, and its postback confirms it.
TEST_F(ChatModelE2ETest, AFormFilledInItsBubbleReachesTheServerWithItsAnswers)
{
    const QString thread = fresh("thread-");
    ChatModel &chat = open(thread, fresh("session-"));
    const QString sid = chat.socketClient()->manager()->defaultSocket()->sid();
    // The fields come as an array, and its order gives the indexes used by setValue below: 0 is
    // name, 1 is email.
    const QJsonObject form {{QStringLiteral("type"), QStringLiteral("form")},
        {QStringLiteral("button"),
            QJsonObject {{QStringLiteral("show"), true}, {QStringLiteral("triggerPostback"), QStringLiteral("form-e2e")}}},
        {QStringLiteral("fields"),
            QJsonArray {QJsonObject {{QStringLiteral("name"), QStringLiteral("name")}},
                QJsonObject {{QStringLiteral("name"), QStringLiteral("email")}}}}};
    ASSERT_TRUE(server().control(QJsonObject {{QStringLiteral("emitToThread"),
        QJsonObject {{QStringLiteral("threadId"), thread}, {QStringLiteral("event"), QStringLiteral("event")},
            {QStringLiteral("args"), QJsonArray {form}}}}}));
    std::shared_ptr<ChatMessage> message;
    // The predicate also stores the match, so message is set once the wait succeeds. With several
    // forms the last row would win.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto &m : chat.chat().messages())
            if (m->event && m->event->event<FormEventData>())
                message = m;
        return message != nullptr;
    }));

    FormBubbleController bubble;
    // The message comes first, since its form defines the fields that the values are set on.
    bubble.setMessage(message);
    bubble.setValue(0, QStringLiteral("Анна"));
    bubble.setValue(1, QStringLiteral("anna@example.com"));
    bubble.submit();
    ASSERT_TRUE(waitUntil([&] { return !serverLog(QStringLiteral("socket"), sid, QStringLiteral("action")).isEmpty(); }));
    const QJsonArray args = serverLog(QStringLiteral("socket"), sid, QStringLiteral("action"))[0]
                                .value(QStringLiteral("args"))
                                .toArray();
    // The action's argument is a string holding JSON, not an object, so it is parsed a second
    // time.
    const QJsonObject sent = QJsonDocument::fromJson(args[0].toString().toUtf8()).object();
    EXPECT_EQ(sent.value(QStringLiteral("type")).toString(), QStringLiteral("form"));
    // The answers go out as one object keyed by field name, unlike the array in which the form
    // described its fields.
    EXPECT_EQ(sent.value(QStringLiteral("fields")).toObject(),
        (QJsonObject {{QStringLiteral("name"), QStringLiteral("Анна")},
            {QStringLiteral("email"), QStringLiteral("anna@example.com")}}));
    // Awaited rather than checked at once, as the confirmation comes back from the server after
    // submit() has returned.
    EXPECT_TRUE(waitUntil([&] { return bubble.isSubmitted(); }));
    EXPECT_TRUE(waitUntil(
        [&] { return !serverLog(QStringLiteral("socket"), sid, QStringLiteral("postback")).isEmpty(); }));
}
