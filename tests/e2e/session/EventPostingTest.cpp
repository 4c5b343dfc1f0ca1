// The emitters against the scripted chat: what the server receives, what is
// stored and logged.
#include "RealtimeSupport.h"

#include "../../core/Printers.h"
#include "persistence/Keychain.h"
#include "session/EventBus.h"
#include "session/EventPosting.h"

using namespace mivora;
using namespace mivora::test;

namespace {

class EventPostingTest : public RealtimeTest
{
};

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
    EXPECT_EQ(sent[QStringLiteral("args")].toArray(), QJsonArray {QStringLiteral("v-1")});
    EXPECT_FALSE(sent[QStringLiteral("ack")].toBool());
    EXPECT_EQ(Keychain::key(Keychain::Keys::caption(QStringLiteral("v-1"))), QStringLiteral("Second"));
    // One completion line per postback; both must be in before the idle check takes its count.
    EXPECT_TRUE(waitUntil([&] {
        return events(globalLog(), QString::fromUcs4(U"\U00100187 Postback: Postback(id: "), mark).size() == 2;
    }));

    // Not connected: nothing goes out and no completion line is written.
    SocketClient idle;
    const qsizetype before = events(globalLog(), QString::fromUcs4(U"\U00100187 Postback: "), mark).size();
    EventPosting::sendPostback(
        *idle.manager()->defaultSocket(), Postback(QStringLiteral("v-2"), QStringLiteral("x")));
    spinFor(std::chrono::milliseconds(300));
    EXPECT_EQ(events(globalLog(), QString::fromUcs4(U"\U00100187 Postback: "), mark).size(), before);
    EXPECT_EQ(Keychain::key(Keychain::Keys::caption(QStringLiteral("v-2"))), QStringLiteral("x"));
}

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
    const QJsonObject sent = serverLog(QStringLiteral("socket"), sid, QStringLiteral("message"))[0];
    EXPECT_TRUE(sent[QStringLiteral("ack")].toBool());
    EXPECT_EQ(sent[QStringLiteral("args")][0][QStringLiteral("msg")][QStringLiteral("text")].toString(),
        QStringLiteral("hello"));
    const QList<LogEvent> sending
        = events(globalLog(), QString::fromUcs4(U"\U00100703 Sending MESSAGE: "), mark);
    ASSERT_EQ(sending.size(), 1);
    EXPECT_FALSE(sending[0].message().contains(QStringLiteral("user-hash-secret-1")));

    // Withheld: the marker after ten seconds.
    server().control(QJsonObject {{QStringLiteral("noAck"), QJsonArray {QStringLiteral("message")}}});
    const qsizetype second = globalLog().logs().size();
    EventPosting::send(*client.manager()->defaultSocket(), payload);
    EXPECT_FALSE(waitForEvent(
        globalLog(), QStringLiteral("Message sended with ack: "), second, std::chrono::seconds(8)));
    EXPECT_TRUE(waitForEvent(globalLog(), QStringLiteral("Message sended with ack: [\"NO ACK\"]"), second,
        std::chrono::seconds(5)));
}

TEST_F(EventPostingTest, TheServersCopyAndTheOperatorsReplyComeBack)
{
    QList<std::shared_ptr<ChatMessage>> received;
    QObject context;
    QObject::connect(&EventBus::shared(), &EventBus::chatMessageSubject, &context,
        [&](const QString &threadId, const std::shared_ptr<ChatMessage> &message) {
            if (threadId == QStringLiteral("copy-thread"))
                received.append(message);
        });
    SocketClient client;
    open(client, query(QStringLiteral("copy-thread")));
    const ChatMessage mine(ChatMessage::UserMessage {.mid = QStringLiteral("MINE-1"),
        .text = QStringLiteral("hello"),
        .type = MsgBound::inbound,
        .status = MessageStatus::Case::sending});
    EventPosting::send(*client.manager()->defaultSocket(), mine.outgoingPayload());
    ASSERT_TRUE(waitUntil([&] { return received.size() >= 2; }));
    EXPECT_EQ(received[0]->mid, QStringLiteral("MINE-1"));
    ASSERT_TRUE(received[0]->status);
    EXPECT_EQ(received[0]->status->kind(), MessageStatus::Case::sent);
    EXPECT_EQ(received[1]->text, QStringLiteral("Echo: hello"));
    EXPECT_EQ(received[1]->type, MsgBound::outbound);
}

} // namespace
