// The emitters against the scripted chat: what the server receives, what is
// stored and logged.
#include "RealtimeSupport.h"

#include "../../core/Printers.h"
#include "core/NotificationCenter.h"
#include "persistence/Keychain.h"
#include "session/ChatSender.h"
#include "session/EventBus.h"
#include "session/EventPosting.h"

#include <QJsonDocument>
#include <QThread>

#include <boost/json/serialize.hpp>

#include <cmath>

using namespace mivora;
using namespace mivora::test;

namespace {

// Fixture for tests that judge a post by the server's own record of what arrived, looked up by the
// id of the socket that sent it.
class EventPostingTest : public RealtimeTest
{
protected:
    // The server's log of what the client sent on `sid`, without the heartbeat.
    static QList<QJsonObject> sentEvents(const QString &sid)
    {
        QList<QJsonObject> sent;
        for (const QJsonObject &entry : serverLog(QStringLiteral("socket"), sid)) {
            // Heartbeats come at times of their own, and counting them would upset the sizes and
            // positions that the tests compare.
            if (entry[QStringLiteral("event")].toString() != QStringLiteral("hbit"))
                sent.append(entry);
        }
        return sent;
    }
};

// An item as the server reads it.
QJsonValue item(const boost::json::value &value)
{
    // A payload may be a bare string, such as a postback's value, while a QJsonDocument has an
    // array or an object at its root. The value is therefore wrapped, "pv-9" becoming ["pv-9"],
    // and the first element is taken back out.
    const std::string text = "[" + boost::json::serialize(value) + "]";
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).array().at(0);
}

// A form with two answers that can be recognised in a log line. The tests look for them in clear
// at the server and expect them to be masked in the logs.
FormFilled filledForm()
{
    return FormFilled {
        .fields = {FormEventData::Field {.name = QStringLiteral("email"),
                       .value = QStringLiteral("answer-secret-1@example.com")},
            FormEventData::Field {.name = QStringLiteral("phone"), .value = QStringLiteral("555-0199")}},
        .triggerPostback = QStringLiteral("form-done")};
}

// Posts one action of each kind through the same entry point and compares, row by row, the event
// name, the payload and the log lines.
TEST_F(EventPostingTest, EveryActionGoesOutOnItsEventWithItsPayload)
{
    SocketClient client;
    open(client, query(QStringLiteral("action-thread")));
    const std::shared_ptr<socketio::Socket> socket = client.manager()->defaultSocket();
    const QString sid = socket->sid();
    const qsizetype mark = globalLog().logs().size();

    // Pairs an action with the socket event it must go out on. Several kinds share the event
    // "action" and differ only in their payload.
    struct Row
    {
        ActionData action;
        const char *event;
    };
    const Row rows[] = {
        {RateAction {.eventId = QStringLiteral("rate-1"), .score = 5}, "action"},
        {filledForm(), "action"},
        {std::make_shared<Postback>(QStringLiteral("pv-9"), QStringLiteral("Nine")), "postback"},
        {std::make_shared<TypingEvent>(TypingEvent::withUuid(QUuid::createUuid())), "action"},
        {TypedContent {.alreadyTypedText = QStringLiteral("Hel"), .mid = QStringLiteral("M-1")}, "action"},
        {ActionData(), "action"},
        {ReadAction {.date = QDateTime::currentDateTime()}, "read"},
        {LoadHistory {QStringLiteral("no-such-session"), 0}, "loadHistory"},
        {JSON::parseJSON(QStringLiteral(R"({"kind":"custom","userHash":"user-hash-secret-1"})")), "event"},
    };
    // The rows are posted in table order over one socket, so the server's entry i can be compared
    // with row i.
    for (const Row &row : rows)
        EventPosting::post(*socket, row.action);

    const qsizetype count = qsizetype(std::size(rows));
    ASSERT_TRUE(waitUntil([&] { return sentEvents(sid).size() >= count; }));
    const QList<QJsonObject> sent = sentEvents(sid);
    // The wait above accepts more than nine entries. This rejects an action that was sent twice,
    // and it makes the indexing below valid.
    ASSERT_EQ(sent.size(), count);
    for (qsizetype i = 0; i < count; ++i) {
        EXPECT_EQ(sent[i][QStringLiteral("event")].toString(), QLatin1String(rows[i].event)) << i;
        // The action is encoded again here for the comparison. That works because changing parts,
        // such as the typing event's uuid and the read date, were fixed when the row was built.
        EXPECT_EQ(
            sent[i][QStringLiteral("args")].toArray(), QJsonArray {item(rows[i].action.socketPayload())})
            << i;
        // None of these posts asks the server for an acknowledgement, unlike the sending of a
        // message.
        EXPECT_FALSE(sent[i][QStringLiteral("ack")].toBool()) << i;
    }
    // The server receives only the value of a postback, so its caption is kept here under that
    // value.
    EXPECT_EQ(Keychain::key(Keychain::Keys::caption(QStringLiteral("pv-9"))), QStringLiteral("Nine"));

    // One line before and one after each emit; the postback logs its own line instead.
    ASSERT_TRUE(
        waitUntil([&] { return events(globalLog(), QStringLiteral("Posted "), mark).size() == count - 1; }));
    const QList<LogEvent> actions = events(globalLog(), QString::fromUcs4(U"\U00100703 Action "), mark);
    ASSERT_EQ(actions.size(), count - 1);
    EXPECT_TRUE(actions[0].message().startsWith(QString::fromUcs4(U"\U00100703 Action action -> rate : ")));
    EXPECT_TRUE(actions[5].message().startsWith(QString::fromUcs4(U"\U00100703 Action read -> read : ")));
    EXPECT_TRUE(waitForEvent(globalLog(), QString::fromUcs4(U"\U00100187 Postback: "), mark));

    // Answers and the user hash went out in clear but are masked in every line.
    EXPECT_TRUE(sent[1][QStringLiteral("args")][0].toString().contains(QStringLiteral("answer-secret-1")));
    // The global log is read from the mark, the socket log in full, which takes in the lines about
    // connecting.
    const QList<LogEvent> lines = globalLog().logs().mid(mark) + socketLog().logs();
    for (const LogEvent &line : lines) {
        for (const char *secret : {"answer-secret-1", "555-0199", "user-hash-secret-1"})
            EXPECT_FALSE(line.message().contains(QLatin1String(secret))) << line.message().toStdString();
    }
    EXPECT_TRUE(events(globalLog(), QStringLiteral("Posted "), mark)[1].message().contains(
        QStringLiteral("***(27)")));
}

// A message the encoder cannot write (an upload's progress of 0 / 0) is never
// sent as {}: the send fails with the encoder's error, and nothing reaches the server.
TEST_F(EventPostingTest, AMessageThatCannotBeWrittenIsNotSent)
{
    SocketClient client;
    open(client, query(QStringLiteral("unwritable-thread")));
    const QString sid = client.manager()->defaultSocket()->sid();
    // The sender reports a failed send to this logger, not to the global one that the posts use.
    ChatLogger &ui = *sharedLoggerService().ui;
    const qsizetype mark = ui.logs().size();
    // JSON has no way to write NaN, so the attachment's progress alone makes the whole message
    // unwritable. The other fields are ordinary.
    const auto unwritable = std::make_shared<ChatMessage>(ChatMessage::Parameters {
        .mid = QStringLiteral("unwritable-1"),
        .text = QStringLiteral("report"),
        .type = MsgBound::inbound,
        .attachments = QList<AttachData> {std::make_shared<FileAttachment>(FileAttachment::Parameters {
            .url = QUrl(QStringLiteral("https://files.example.com/report.pdf")), .progress = std::nan("")})},
    });

    ChatSender sender(client);
    // The call returns true although the message cannot be encoded. The failure shows only
    // afterwards, as an entry in the log.
    ASSERT_TRUE(sender.sendMessage(unwritable));
    ASSERT_TRUE(waitForEvent(ui, QStringLiteral("Error while sendidng message: "), mark));
    EXPECT_TRUE(events(ui, QStringLiteral("Error while sendidng message: "), mark)[0].hasError());

    // The next post goes out alone.
    EventPosting::post(*client.manager()->defaultSocket(), LoadHistory {QStringLiteral("after"), 0});
    ASSERT_TRUE(waitUntil([&] { return !sentEvents(sid).isEmpty(); }));
    const QList<QJsonObject> sent = sentEvents(sid);
    // A message that is never sent leaves nothing to wait for, so a later post on the same socket
    // takes that role. Being the only entry, it shows that nothing went out ahead of it.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0][QStringLiteral("event")].toString(), QStringLiteral("loadHistory"));
}

// The same rating is posted on an idle socket and on a connected one, and just one notification
// may result. It must come from the connected post and be raised on the GUI thread.
TEST_F(EventPostingTest, DidPostRateFollowsARateTheTransportTook)
{
    struct Seen
    {
        int count = 0;
        bool onGui = true;
        QString eventId;
    };
    auto seen = std::make_shared<Seen>();
    QObject observer;
    // With a direct connection the lambda runs on the thread that posts the notification, so the
    // flag tells where the posting happened.
    QObject::connect(
        &NotificationCenter::default_(), &NotificationCenter::posted, &observer,
        [seen](const QString &name, const QVariant &, const QVariantMap &userInfo) {
            // The signal carries notifications of every name, so the others are dropped before
            // anything is counted.
            if (name != notifications::didPostRate())
                return;
            ++seen->count;
            seen->eventId = userInfo.value(QStringLiteral("eventId")).toString();
            seen->onGui = seen->onGui && QThread::currentThread() == QCoreApplication::instance()->thread();
        },
        Qt::DirectConnection);
    const ActionData rate = RateAction {.eventId = QStringLiteral("rate-2"), .score = 4};

    // Not connected: nothing goes out, nothing is posted.
    SocketClient idle;
    // Atomic and shared, as the socket may call its error handler on another thread and the
    // handler keeps its own reference.
    auto refused = std::make_shared<std::atomic_bool>(false);
    idle.manager()->defaultSocket()->on(QStringLiteral("error"),
        [refused](const socketio::Items &, const socketio::AckEmitter &) { *refused = true; });
    EventPosting::post(*idle.manager()->defaultSocket(), rate);

    SocketClient client;
    open(client, query(QStringLiteral("rate-thread")));
    const QString sid = client.manager()->defaultSocket()->sid();
    EventPosting::post(*client.manager()->defaultSocket(), rate);
    ASSERT_TRUE(waitUntil(
        [&] { return !serverLog(QStringLiteral("socket"), sid, QStringLiteral("action")).isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return seen->count >= 1; }));
    // The idle socket must have reported its refusal before the count is checked. A notification
    // from that post would make the count 2.
    ASSERT_TRUE(waitUntil([&] { return refused->load(); }));
    EXPECT_EQ(seen->count, 1);
    EXPECT_TRUE(seen->onGui);
    EXPECT_EQ(seen->eventId, QStringLiteral("rate-2"));

    // Other actions post nothing.
    EventPosting::post(*client.manager()->defaultSocket(), ActionData());
    // The empty action goes out on the same event as the rating, so the server's count rises to 2
    // while the notification count stays at 1. It is the kind of action that matters, not the
    // event name.
    ASSERT_TRUE(waitUntil(
        [&] { return serverLog(QStringLiteral("socket"), sid, QStringLiteral("action")).size() == 2; }));
    EXPECT_EQ(seen->count, 1);
}

// Posts the same value twice with different captions, then once more over a socket that never
// connected, to separate what is stored from what is sent.
TEST_F(EventPostingTest, PostbackStoresItsCaptionAndSendsTheValue)
{
    SocketClient client;
    open(client, query(QStringLiteral("postback-thread")));
    const QString sid = client.manager()->defaultSocket()->sid();
    const qsizetype mark = globalLog().logs().size();

    EventPosting::sendPostback(
        *client.manager()->defaultSocket(), Postback(QStringLiteral("v-1"), QStringLiteral("First")));
    EventPosting::sendPostback(
        *client.manager()->defaultSocket(), Postback(QStringLiteral("v-1"), QStringLiteral("Second")));
    ASSERT_TRUE(waitUntil(
        [&] { return serverLog(QStringLiteral("socket"), sid, QStringLiteral("postback")).size() == 2; }));
    const QJsonObject sent = serverLog(QStringLiteral("socket"), sid, QStringLiteral("postback"))[0];
    // The only argument is the bare value. The caption is not part of what the server gets.
    EXPECT_EQ(sent[QStringLiteral("args")].toArray(), QJsonArray {QStringLiteral("v-1")});
    EXPECT_FALSE(sent[QStringLiteral("ack")].toBool());
    // Both captions share the key made from v-1, so the later one replaces the earlier.
    EXPECT_EQ(Keychain::key(Keychain::Keys::caption(QStringLiteral("v-1"))), QStringLiteral("Second"));
    // One completion line per postback; both must be in before the idle check takes its count.
    EXPECT_TRUE(waitUntil([&] {
        return events(globalLog(), QString::fromUcs4(U"\U00100187 Postback: Postback(id: "), mark).size()
            == 2;
    }));

    // Not connected: nothing goes out and no completion line is written.
    SocketClient idle;
    // The mark is still the one from the start, so this count includes the lines of the two
    // postbacks above. Only a rise from here would mean that the idle post completed.
    const qsizetype before = events(globalLog(), QString::fromUcs4(U"\U00100187 Postback: "), mark).size();
    EventPosting::sendPostback(
        *idle.manager()->defaultSocket(), Postback(QStringLiteral("v-2"), QStringLiteral("x")));
    // There is no event to wait for when nothing should happen, so the test gives a wrong line a
    // fixed time to appear.
    spinFor(std::chrono::milliseconds(300));
    EXPECT_EQ(events(globalLog(), QString::fromUcs4(U"\U00100187 Postback: "), mark).size(), before);
    // The caption is stored even though the postback was not sent, so a stored caption does not
    // prove that the server has the value.
    EXPECT_EQ(Keychain::key(Keychain::Keys::caption(QStringLiteral("v-2"))), QStringLiteral("x"));
}

// Sends the same message with and without an acknowledgement from the server. Each case ends in
// one log line, the second with a marker in place of the answer.
TEST_F(EventPostingTest, MessageAcknowledgementIsOnlyLogged)
{
    SocketClient client;
    open(client, query(QStringLiteral("message-thread")));
    const QString sid = client.manager()->defaultSocket()->sid();
    const qsizetype mark = globalLog().logs().size();
    const boost::json::object payload {{"status", "sending"}, {"userHash", "user-hash-secret-1"},
        {"msg", boost::json::object {{"mid", "m-1"}, {"text", "hello"}}}};

    EventPosting::send(*client.manager()->defaultSocket(), payload);
    ASSERT_TRUE(
        waitForEvent(globalLog(), QStringLiteral("Message sended with ack: [[\"status\": \"ok\""), mark));
    // The acknowledgement has already arrived, so the server's record of the message is there to
    // be indexed.
    const QJsonObject sent = serverLog(QStringLiteral("socket"), sid, QStringLiteral("message"))[0];
    EXPECT_TRUE(sent[QStringLiteral("ack")].toBool());
    EXPECT_EQ(sent[QStringLiteral("args")][0][QStringLiteral("msg")][QStringLiteral("text")].toString(),
        QStringLiteral("hello"));
    const QList<LogEvent> sending
        = events(globalLog(), QString::fromUcs4(U"\U00100703 Sending MESSAGE: "), mark);
    ASSERT_EQ(sending.size(), 1);
    // The payload held the hash and is itself part of this line, so the masking has to happen
    // before the line is written.
    EXPECT_FALSE(sending[0].message().contains(QStringLiteral("user-hash-secret-1")));

    // Withheld: the marker after ten seconds.
    server().control(QJsonObject {{QStringLiteral("noAck"), QJsonArray {QStringLiteral("message")}}});
    // A new mark, because the line of the first acknowledgement starts with the same words and
    // would satisfy the search below.
    const qsizetype second = globalLog().logs().size();
    EventPosting::send(*client.manager()->defaultSocket(), payload);
    // The two waits enclose the ten-second limit: no line during the first 8 seconds, then the
    // marker within the next 5, so between 8 and 13 seconds after the send.
    EXPECT_FALSE(waitForEvent(
        globalLog(), QStringLiteral("Message sended with ack: "), second, std::chrono::seconds(8)));
    EXPECT_TRUE(waitForEvent(globalLog(), QStringLiteral("Message sended with ack: [\"NO ACK\"]"), second,
        std::chrono::seconds(5)));
}

// Sends one user message and reads what comes back on the bus: first the server's copy of it, then
// the operator's answer.
TEST_F(EventPostingTest, TheServersCopyAndTheOperatorsReplyComeBack)
{
    QList<std::shared_ptr<ChatMessage>> received;
    QObject context;
    SocketClient client;
    // No connection type is given, so signals from another thread are queued to the context's
    // thread, which is the test's own. The list is then touched by one thread only and has no
    // lock, but deliveries need a running event loop.
    QObject::connect(&EventBus::shared(), &EventBus::chatMessageSubject, &context,
        [&](const QString &route, const std::shared_ptr<ChatMessage> &message) {
            if (route == client.route())
                received.append(message);
        });
    open(client, query(QStringLiteral("copy-thread")));
    // Starts in the sending state, so the sent state checked below must come from the server's
    // copy and not from this object.
    const ChatMessage mine(ChatMessage::UserMessage {.mid = QStringLiteral("MINE-1"),
        .text = QStringLiteral("hello"),
        .type = MsgBound::inbound,
        .status = MessageStatus::Case::sending});
    EventPosting::send(*client.manager()->defaultSocket(), mine.outgoingPayload());
    ASSERT_TRUE(waitUntil([&] { return received.size() >= 2; }));
    // The copy keeps the id chosen by the client, which is what lets it be matched with the
    // message already on screen.
    EXPECT_EQ(received[0]->mid, QStringLiteral("MINE-1"));
    ASSERT_TRUE(received[0]->status);
    EXPECT_EQ(received[0]->status->kind(), MessageStatus::Case::sent);
    EXPECT_EQ(received[1]->text, QStringLiteral("Echo: hello"));
    // The reply has the opposite direction to the user's own message, which was created as
    // inbound.
    EXPECT_EQ(received[1]->type, MsgBound::outbound);
}

} // namespace
