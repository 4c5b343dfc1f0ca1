/*
 * Exercises the chat message through its whole life: building it from parameters, envelopes, bare
 * bodies and user input, storing it as a cache record, merging newer copies into it and writing
 * the payload that is sent. Most inputs are JSON literals decoded by `read` or `decode`, and
 * results are compared field by field or as exact text. The user hash and session id in the
 * keychain feed the direction rule and the payload, so tests that need them store them first and
 * some then clear the store. Edit and delete events and drafts are checked at the end.
 */
#include "model/ChatMessage.h"
#include "core/Iso8601.h"
#include "model/DraftMessage.h"
#include "model/MessageData.h"
#include "model/ModifyOrDeleteEvent.h"
#include "persistence/Keychain.h"
#include "json/CodingError.h"

#include "ModelTestSupport.h"

#include <cmath>
#include <ctime>

using namespace mivora;
using namespace modeltest;
using Service = OriginatorServiceType;
using Status = MessageStatus::Case;

namespace {

// Dereferences the parsed value without a check, so it must be given only text that reads as a
// date.
QDateTime at(const char *iso)
{
    return *Iso8601::fromString(QString::fromLatin1(iso));
}

AttachData attachment(const char *json)
{
    return decode<AttachData>(json);
}

class ChatMessageTest : public KeychainTest
{
protected:
    // Runs once before the tests of this suite. `tzset` makes the C library take up the changed
    // variable, so local time is UTC whatever zone the machine is set to.
    static void SetUpTestSuite()
    {
        qputenv("TZ", "UTC");
        tzset();
    }
    // The key comes first here, the reverse of `Keychain::set`.
    static void store(Keychain::Keys::Case key, const QString &value) { Keychain::set(value, key); }

    static ChatMessage read(const char *json) { return decode<ChatMessage>(json); }
};

// Both conditions must hold for the same entry: a matching line at a lower level does not count.
bool loggedFatal(const GlobalLog &log, const QString &prefix)
{
    for (const LogEvent &event : log.events()) {
        if (event.message().startsWith(prefix) && event.level() == LogLevel::fatal)
            return true;
    }
    return false;
}

} // namespace

TEST_F(ChatMessageTest, cacheFormRoundTrips)
{
    // The message holds its postback by shared pointer, so the decoded value is moved into a
    // shared object first.
    const auto postback
        = std::make_shared<Postback>(decode<Postback>(R"({"type":"postback","value":"p","caption":"c"})"));
    ChatMessage message(ChatMessage::Parameters {
        .mid = QStringLiteral("m1"),
        .text = QStringLiteral("hello"),
        .originator
        = Originator {Service::agent, false, std::nullopt, QStringLiteral("a"), QStringLiteral("Ann")},
        .postback = postback,
        .buttons = QList<ButtonInfo> {ButtonInfo::withTypeText(QStringLiteral("url"), QStringLiteral("v"))},
        .receiverId = QStringLiteral("r"),
        .status = MessageStatus(Status::read),
        .type = MsgBound::outbound,
        .date = at("2024-05-01T10:00:00.123Z"),
        .changedStatusAt = at("2024-05-01T10:00:05.456Z"),
        .attachments = QList<AttachData> {attachment(R"({"type":"contact","mid":"c1","name":"Ann"})")},
    });
    // Set on purpose before encoding, to show that the flag is neither written nor restored: it
    // belongs to the object in memory, not to the record.
    message.triggerRedraw = true;
    const std::string written = encode(message);
    // The first 33 characters fix the order mid, receiver, originator.
    EXPECT_EQ(written.substr(0, 33), R"({"mid":"m1","receiver":"r","origi)");
    EXPECT_NE(
        written.find(
            R"("date":"2024-05-01T10:00:00.123Z","changedStatusAt":"2024-05-01T10:00:05.456Z","text":"hello")"),
        std::string::npos);
    EXPECT_EQ(written.find("triggerRedraw"), std::string::npos);

    const ChatMessage back = read(written.c_str());
    EXPECT_EQ(back.mid, message.mid);
    EXPECT_EQ(back.text, message.text);
    EXPECT_EQ(back.receiverId, message.receiverId);
    EXPECT_EQ(back.type, message.type);
    EXPECT_EQ(back.date, message.date);
    EXPECT_EQ(back.changedStatusAt, message.changedStatusAt);
    EXPECT_EQ(back.originator, message.originator);
    // The pointed-to values are compared, because decoding creates a new postback and the pointers
    // differ.
    EXPECT_EQ(*back.postback, *message.postback);
    EXPECT_EQ(back.buttons, message.buttons);
    EXPECT_EQ(back.attachments, message.attachments);
    EXPECT_EQ(back.status, message.status);
    EXPECT_FALSE(back.triggerRedraw);
    // Encoding the copy again must give the same text, which also covers anything that the
    // equality of the single fields might pass over.
    EXPECT_EQ(encode(back), written);

    // No attachments: written and read as the empty list.
    const ChatMessage plain = read(R"({"mid":"m","type":"inbound","date":"2024-05-01T10:00:00.000Z"})");
    EXPECT_TRUE(plain.attachments.isEmpty());
    EXPECT_NE(encode(plain).find(R"("attachment":[])"), std::string::npos);
}

TEST_F(ChatMessageTest, anErrorStatusComesBackFromTheCache)
{
    ChatMessage failed = read(R"({"mid":"m","type":"inbound","date":"2024-05-01T10:00:00Z"})");
    // The status carries a log event. The cache has to bring back both the error state and an
    // event, not just the word.
    failed.status = MessageStatus::error(LogEvent(LogLevel::error, QStringLiteral("No status"), {}, {}));
    const ChatMessage back = read(encode(failed).c_str());
    ASSERT_TRUE(back.status);
    EXPECT_TRUE(back.status->isError());
    EXPECT_TRUE(back.status->errorEvent());
    // Server messages keep reading "error" as sent.
    EXPECT_EQ(decode<Msg>(R"({"status":"error"})").status, MessageStatus(Status::sent));
}

TEST_F(ChatMessageTest, unreadableOptionalKeysAreDroppedRequiredOnesFailTheRecord)
{
    // A wrong type, an unknown service or a postback that lacks its type costs only that field. A
    // null button list counts as absent, while a list given as text fails the record in the rows
    // below.
    const ChatMessage lenient = read(
        R"({"mid":"m","type":"outbound","date":"2024-05-01T10:00:00.000Z","text":5,"receiver":true,"originator":{"service":"operator"},"status":1,"postback":{"value":"v"},"buttons":null})");
    EXPECT_FALSE(lenient.text || lenient.receiverId || lenient.originator || lenient.status
        || lenient.postback || lenient.buttons);

    // The cases are a missing and a numeric mid, a missing and an unknown type, buttons and
    // attachments of the wrong shape, an unreadable date with no second date to fall back on, and
    // a record that is not an object.
    for (const char *json : {
             R"({"type":"inbound","date":"2024-05-01T10:00:00Z"})",
             R"({"mid":5,"type":"inbound","date":"2024-05-01T10:00:00Z"})",
             R"({"mid":"m","date":"2024-05-01T10:00:00Z"})",
             R"({"mid":"m","type":"sideways","date":"2024-05-01T10:00:00Z"})",
             R"({"mid":"m","type":"inbound","date":"2024-05-01T10:00:00Z","buttons":"b"})",
             R"({"mid":"m","type":"inbound","date":"2024-05-01T10:00:00Z","attachment":{}})",
             R"({"mid":"m","type":"inbound","date":"01.05.2024"})",
             "[]",
         }) {
        // A new log for each document, so that a line written for an earlier one cannot satisfy
        // the check.
        GlobalLog log;
        decodingError<ChatMessage>(json);
        EXPECT_TRUE(loggedFatal(log, QStringLiteral("Failed to decode Message "))) << json;
    }
}

TEST_F(ChatMessageTest, dateFallsBackToChangedStatusAt)
{
    // Dates read with 0 to 9 fraction digits.
    EXPECT_EQ(read(R"({"mid":"m","type":"inbound","date":"2024-05-01T10:00:00Z"})").date,
        at("2024-05-01T10:00:00Z"));
    // The date is present but does not read, and the record survives only because
    // `changedStatusAt` does. The same kind of date on its own fails the record.
    const ChatMessage fromChanged
        = read(R"({"mid":"m","type":"inbound","date":"x","changedStatusAt":"2024-05-01T10:00:05.000Z"})");
    EXPECT_EQ(fromChanged.date, at("2024-05-01T10:00:05Z"));
    EXPECT_EQ(fromChanged.changedStatusAt, at("2024-05-01T10:00:05Z"));
    // Here the date is missing rather than unreadable. With no usable `changedStatusAt` either,
    // the message is dated with the current time, checked to within five seconds.
    const ChatMessage unreadable = read(R"({"mid":"m","type":"inbound","changedStatusAt":"x"})");
    EXPECT_LE(qAbs(unreadable.date.msecsTo(QDateTime::currentDateTimeUtc())), 5000);
    EXPECT_FALSE(unreadable.changedStatusAt);
}

TEST_F(ChatMessageTest, identityOrderAndTimestamp)
{
    // The two share mid and date but not direction. They are unequal with the same hash, which is
    // allowed, and since the order looks at the date neither comes before the other. So `a <= b &&
    // a >= b` does not mean that a equals b.
    const ChatMessage a = read(R"({"mid":"m","type":"inbound","date":"2024-05-01T10:00:00Z"})");
    const ChatMessage b = read(R"({"mid":"m","type":"outbound","date":"2024-05-01T10:00:00Z"})");
    EXPECT_FALSE(a == b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(a.hashValue(), qHash(a));
    EXPECT_FALSE(a < b || a > b);
    EXPECT_TRUE(a <= b && a >= b);
    const ChatMessage later = read(R"({"mid":"n","type":"inbound","date":"2024-05-01T10:00:01Z"})");
    EXPECT_TRUE(a < later && later > a && !(later <= a));

    // Milliseconds since 1970. Without a status change this is the date; with one it is the time
    // of the change: 2.5 seconds later, so 1714557600000 becomes 1714557602500.
    EXPECT_EQ(a.timestamp(), 1714557600000);
    const ChatMessage changed = read(
        R"({"mid":"m","type":"inbound","date":"2024-05-01T10:00:00Z","changedStatusAt":"2024-05-01T10:00:02.500Z"})");
    EXPECT_EQ(changed.timestamp(), 1714557602500);
}

TEST_F(ChatMessageTest, mergingANewerCopy)
{
    // The held copy has a text and an attachment that the newer one lacks; absent or empty fields
    // must not wipe them.
    ChatMessage held = read(
        R"({"mid":"m","type":"inbound","date":"2024-05-01T10:00:00Z","text":"held","originator":{"service":"user"},"attachment":[{"type":"contact","mid":"c"}]})");
    const ChatMessage newer = read(
        R"({"mid":"m","type":"outbound","date":"2024-05-01T10:00:09Z","originator":{"service":"bot"},"status":"read"})");
    ChatMessage &merged = held.update(newer);
    // `update` changes the object in place and returns that same object, not a copy.
    EXPECT_EQ(&merged, &held);
    EXPECT_EQ(held.text, QStringLiteral("held"));
    EXPECT_EQ(held.originator->service, Service::user); // an inbound message keeps its sender
    EXPECT_EQ(held.status, MessageStatus(Status::read));
    EXPECT_EQ(held.attachments.size(), 1);
    // The newer copy has no `changedStatusAt`, so its date stands in as the time of the change.
    // The held date stays, and so does the message's place in the order.
    EXPECT_EQ(held.changedStatusAt, newer.date);
    EXPECT_EQ(held.type, MsgBound::inbound);
    EXPECT_EQ(held.date, at("2024-05-01T10:00:00Z"));
    EXPECT_TRUE(held.triggerRedraw);

    // The same newer copy is merged into an outbound message, where the sender is replaced.
    ChatMessage outbound = read(R"({"mid":"m","type":"outbound","date":"2024-05-01T10:00:00Z"})");
    outbound.update(newer);
    EXPECT_EQ(outbound.originator->service, Service::bot);

    ChatMessage edited
        = read(R"({"mid":"m","type":"outbound","date":"2024-05-01T10:00:00Z","receiver":"r"})");
    // Merging a bare body leaves the receiver alone, unlike merging a whole message. A body
    // carries no time, so the change is stamped with the current time.
    edited.update(decode<Msg>(R"({"text":"new","receiver":"x","status":"read"})"));
    EXPECT_EQ(edited.text, QStringLiteral("new"));
    EXPECT_EQ(edited.receiverId, QStringLiteral("r"));
    EXPECT_EQ(edited.status, MessageStatus(Status::read));
    EXPECT_LE(qAbs(edited.changedStatusAt->msecsTo(QDateTime::currentDateTimeUtc())), 5000);
    EXPECT_TRUE(edited.triggerRedraw);
}

// A copy shares the original's originator, receiver, buttons and event blocks: a change
// of the copy (assigned, merged, cleared) leaves the original as it was.
TEST_F(ChatMessageTest, aCopyChangedLeavesTheOriginal)
{
    const ChatMessage original(ChatMessage::Parameters {
        .mid = QStringLiteral("m"),
        .originator = Originator {Service::agent, false, std::nullopt, std::nullopt, QStringLiteral("Ann")},
        .buttons = QList<ButtonInfo> {ButtonInfo::withTypeText(QStringLiteral("url"), QStringLiteral("v"))},
        .receiverId = QStringLiteral("r"),
        .type = MsgBound::outbound,
        .event = EventData::fromEventName(QStringLiteral("agent-joined")),
        .date = at("2024-05-01T10:00:00Z"),
    });
    ASSERT_EQ(original.event->kind(), EventData::Case::agentConnected);
    // Taken before any copy is changed, and compared at the very end to show that the original's
    // record is still the same text.
    const std::string written = encode(original);

    ChatMessage assigned = original;
    EXPECT_EQ(assigned.originator, original.originator);
    // Plain assignment to a field of the copy. If it wrote through to shared data, the checks on
    // the original at the end would see the bot and the empty list.
    assigned.originator = Originator::withServiceText(QStringLiteral("bot"));
    assigned.receiverId = QStringLiteral("x");
    assigned.buttons = QList<ButtonInfo> {};
    assigned.event = EventData::fromEventName(QStringLiteral("agent-disconnected"));
    EXPECT_EQ(assigned.originator->service, Service::bot);
    EXPECT_TRUE(assigned.buttons->isEmpty());
    EXPECT_EQ(assigned.event->kind(), EventData::Case::agentDisconnected);

    ChatMessage merged = original;
    ChatMessage newer = read(
        R"({"mid":"m","type":"outbound","date":"2024-05-01T10:00:09Z","originator":{"service":"bot"},"receiver":"y","buttons":[]})");
    // The event is set by hand because the JSON above has none, so that merging has an event to
    // replace.
    newer.event = EventData::fromEventName(QStringLiteral("agent-disconnected"));
    merged.update(newer);
    EXPECT_EQ(merged.receiverId, QStringLiteral("y"));
    EXPECT_EQ(merged.event->kind(), EventData::Case::agentDisconnected);

    ChatMessage cleared = original;
    // Clearing is the third way to change a copy, and it must drop only the copy's hold on the
    // shared value.
    cleared.originator = std::nullopt;
    cleared.receiverId.reset();
    cleared.buttons = std::optional<QList<ButtonInfo>>();
    cleared.event = std::nullopt;
    EXPECT_FALSE(cleared.originator || cleared.receiverId || cleared.buttons || cleared.event);

    EXPECT_EQ(original.originator->name, QStringLiteral("Ann"));
    EXPECT_EQ(original.receiverId, QStringLiteral("r"));
    EXPECT_EQ(original.buttons->size(), 1);
    EXPECT_EQ(original.event->kind(), EventData::Case::agentConnected);
    EXPECT_EQ(encode(original), written);
}

TEST_F(ChatMessageTest, designatedInitialiserDerivesDirectionAndDate)
{
    struct Row
    {
        std::optional<Originator> originator;
        MsgBound type;
        bool logged;
    };
    // With no type given, this constructor derives the direction from the sender's service. A
    // sender known only by its bot flag does not suffice: the row falls back to inbound and logs,
    // just like the row without a sender. Received messages treat such a sender as outbound.
    const Row rows[] = {
        {Originator::withServiceText(QStringLiteral("agent")), MsgBound::outbound, false},
        {Originator::withServiceText(QStringLiteral("user")), MsgBound::inbound, false},
        {std::nullopt, MsgBound::inbound, true},
        {Originator::withIsBotText(std::nullopt, QStringLiteral("true")), MsgBound::inbound, true},
    };
    for (const Row &row : rows) {
        GlobalLog log;
        const ChatMessage message(
            ChatMessage::Parameters {.mid = QStringLiteral("m"), .originator = row.originator});
        EXPECT_EQ(message.type, row.type);
        // The marker lies outside the basic plane and takes two UTF-16 units, so it is built from
        // one 32-bit code point. `contains` then compares the complete line.
        const QString line
            = QString::fromUcs4(U"\U0010032C", 1) + QStringLiteral(" Either TYPE or ORIGINATOR must be set");
        EXPECT_EQ(log.lines().contains(line), row.logged);
        EXPECT_TRUE(message.attachments.isEmpty());
    }
    // A missing date is taken from `changedStatusAt`, and when that is missing too, from the
    // clock.
    const ChatMessage changed(ChatMessage::Parameters {.mid = QStringLiteral("m"),
        .type = MsgBound::general,
        .changedStatusAt = at("2024-05-01T10:00:00Z")});
    EXPECT_EQ(changed.date, at("2024-05-01T10:00:00Z"));
    const ChatMessage now(ChatMessage::Parameters {.mid = QStringLiteral("m"), .type = MsgBound::general});
    EXPECT_LE(qAbs(now.date.msecsTo(QDateTime::currentDateTimeUtc())), 5000);
}

TEST_F(ChatMessageTest, fullDirectionRule)
{
    store(Keychain::Keys::Case::userHash, QStringLiteral("me"));
    const QList<ButtonInfo> one {ButtonInfo::withType(std::nullopt, QStringLiteral("v"))};
    struct Row
    {
        std::optional<QString> receiver;
        std::optional<Originator> originator;
        std::optional<QList<ButtonInfo>> buttons;
        MsgBound type;
    };
    // The sender goes before the receiver, and the receiver before the buttons. With "me" stored,
    // the receiver "me" alone is outbound, but with a user sender it is inbound; the receiver
    // "other" stays inbound although there is a button. Buttons count only when nothing else
    // decides, and an empty list is the same as none.
    const Row rows[] = {
        {std::nullopt, std::nullopt, QList<ButtonInfo> {}, MsgBound::inbound},
        {std::nullopt, std::nullopt, one, MsgBound::outbound},
        {QStringLiteral("me"), std::nullopt, std::nullopt, MsgBound::outbound},
        {QStringLiteral("other"), std::nullopt, one, MsgBound::inbound},
        {std::nullopt, Originator::withIsBotText(std::nullopt, QStringLiteral("true")), std::nullopt,
            MsgBound::outbound},
        {QStringLiteral("me"), Originator::withServiceText(QStringLiteral("user")), std::nullopt,
            MsgBound::inbound},
    };
    for (const Row &row : rows) {
        const ChatMessage message(ChatMessage::ReceivedParameters {.mid = QStringLiteral("m"),
            .receiverId = row.receiver,
            .originator = row.originator,
            .status = Status::sent,
            .buttons = row.buttons,
            .date = at("2024-05-01T10:00:00Z")});
        EXPECT_EQ(message.type, row.type);
    }
    backend->removeAll(KeychainWrapper::defaultServiceName(), std::nullopt);
    // The same receiver was outbound while the hash was stored. Without it the text matches
    // nobody, and the message is inbound.
    EXPECT_EQ(ChatMessage::directionOf(QStringLiteral("me"), std::nullopt, std::nullopt), MsgBound::inbound);
}

TEST_F(ChatMessageTest, builtFromAnEnvelope)
{
    // The body has no mid, so the envelope's `_id` identifies the message. Neither side has a
    // status, which gives sent, and the agent sender makes the message outbound.
    const ChatMessage fromId = ChatMessage(decode<MessageData>(
        R"({"_id":"env","time":"2024-05-01T10:00:00.000Z","originator":{"service":"agent"},"msg":{"text":"t","receiver":"r","attachment":[{"type":"contact","mid":"c"}]},"changedStatusAt":"2024-05-01T10:00:01Z"})"));
    EXPECT_EQ(fromId.mid, QStringLiteral("env"));
    EXPECT_EQ(fromId.status, MessageStatus(Status::sent));
    EXPECT_EQ(fromId.type, MsgBound::outbound);
    EXPECT_EQ(fromId.date, at("2024-05-01T10:00:00Z"));
    EXPECT_EQ(fromId.changedStatusAt, at("2024-05-01T10:00:01Z"));
    EXPECT_EQ(fromId.receiverId, QStringLiteral("r"));
    EXPECT_EQ(fromId.attachments.size(), 1);
    EXPECT_EQ(fromId.originator->service, Service::agent);

    // The two identifiers and the two statuses are ranked in opposite ways: the body's mid goes
    // before `_id`, but the envelope's status goes before the body's. The body's status counts
    // only when the envelope has none, as in the last check.
    const ChatMessage fromBody = ChatMessage(
        decode<MessageData>(R"({"_id":"env","status":"read","msg":{"mid":"body","status":"sending"}})"));
    EXPECT_EQ(fromBody.mid, QStringLiteral("body"));
    EXPECT_EQ(fromBody.status, MessageStatus(Status::read));
    EXPECT_EQ(ChatMessage(decode<MessageData>(R"({"msg":{"status":"sending"}})")).status,
        MessageStatus(Status::sending));
}

TEST_F(ChatMessageTest, userMessage)
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // The status change given here lies years back and is ignored: the constructor stamps the
    // current time, which must not be earlier than `before`.
    const ChatMessage own(ChatMessage::UserMessage {.mid = QStringLiteral("u"),
        .text = QStringLiteral("hi"),
        .type = MsgBound::inbound,
        .status = Status::sending,
        .date = at("2024-05-01T10:00:00Z"),
        .changedStatusAt = at("2020-01-01T00:00:00Z"),
        .attachment = attachment(R"({"type":"contact","mid":"c"})")});
    EXPECT_GE(*own.changedStatusAt, before);
    EXPECT_EQ(own.attachments.size(), 1);
    EXPECT_EQ(own.originator->service, Service::user);
    EXPECT_EQ(own.originator->isBot, false);
    EXPECT_FALSE(own.postback || own.buttons || own.receiverId);
    // With no attachment given the list is empty, not a list holding an empty entry.
    EXPECT_TRUE(ChatMessage(ChatMessage::UserMessage {.mid = QStringLiteral("u"),
                                .text = std::nullopt,
                                .type = MsgBound::inbound,
                                .status = Status::sending})
                    .attachments.isEmpty());
}

TEST_F(ChatMessageTest, outgoingPayloadIsExact)
{
    store(Keychain::Keys::Case::userHash, QStringLiteral("hash"));
    store(Keychain::Keys::Case::sessionId, QStringLiteral("session"));
    // The status is sent and the date has a fraction, so that the payload shows what becomes of
    // them: the body says "sending" while the envelope keeps "sent", and the date is not written.
    ChatMessage message(ChatMessage::Parameters {
        .mid = QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301"),
        .text = QStringLiteral("hi"),
        .originator = Originator {Service::user, false, std::nullopt, std::nullopt, std::nullopt},
        .receiverId = QStringLiteral("r"),
        .status = MessageStatus(Status::sent),
        .type = MsgBound::inbound,
        .date = at("2024-05-01T10:00:00.250Z"),
        .changedStatusAt = at("2024-05-01T10:00:01Z"),
    });
    // The comparison is on the text, so the key order counts as well. The user hash appears twice,
    // as `userHash` and as `ownerId`, and the receiver is left out.
    EXPECT_EQ(bj::serialize(message.outgoingPayload()),
        R"({"_id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","status":"sent","userHash":"hash","ownerId":"hash",)"
        R"("sessionId":"session","messengerId":"mobile","changedStatusAt":"2024-05-01T10:00:01.000Z",)"
        R"("msg":{"mid":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","text":"hi","type":"inbound","status":"sending",)"
        R"("originator":{"service":"user","isBot":false}},"originator":{"service":"user","isBot":false}})");

    // The user owns only inbound messages, so an outbound one keeps the hash but names no owner.
    message.type = MsgBound::outbound;
    const bj::object outbound = message.outgoingPayload();
    EXPECT_TRUE(outbound.contains("userHash"));
    EXPECT_FALSE(outbound.contains("ownerId"));
    // With the store empty, the keys that come from it are left out rather than written as empty
    // text.
    backend->removeAll(KeychainWrapper::defaultServiceName(), std::nullopt);
    message.type = MsgBound::inbound;
    const bj::object noHash = message.outgoingPayload();
    EXPECT_FALSE(noHash.contains("userHash") || noHash.contains("ownerId") || noHash.contains("sessionId"));
    // Both calls must agree on the content. One returns an object and the other a general JSON
    // value, so the object is wrapped before comparing.
    EXPECT_EQ(bj::value(noHash), message.socketPayload());
}

// Nothing goes out as {}: a message the encoder cannot write (an upload's
// progress of 0 / 0) fails with its error.
TEST_F(ChatMessageTest, aPayloadThatCannotBeWrittenThrows)
{
    // Not-a-number has no JSON form, so a single such value in an attachment is enough to make the
    // whole message unwritable.
    ChatMessage message(ChatMessage::Parameters {
        .mid = QStringLiteral("m"),
        .type = MsgBound::inbound,
        .date = at("2024-05-01T10:00:00Z"),
        .attachments = QList<AttachData> {std::make_shared<FileAttachment>(FileAttachment::Parameters {
            .url = QUrl(QStringLiteral("https://files.example.com/a.pdf")), .progress = std::nan("")})},
    });
    EXPECT_THROW(message.outgoingPayload(), EncodingError);
    EXPECT_THROW(message.socketPayload(), EncodingError);
    MessageData::Parameters data;
    // The same attachment travels on through the body into an envelope, which must fail in the
    // same way instead of sending a part.
    data.msg = message.toMsg();
    EXPECT_THROW(MessageData(data).socketPayload(), EncodingError);
}

TEST_F(ChatMessageTest, debugText)
{
    const ChatMessage bare(ChatMessage::Parameters {
        .mid = QStringLiteral("m"), .type = MsgBound::general, .date = at("2024-05-01T10:00:00Z")});
    // The length 5 counts code points, not UTF-16 units: two pictographs, each with a variation
    // selector, and the zero-width joiner between them.
    const QString eye = QString::fromUcs4(U"\U0001F441\uFE0F\u200D\U0001F5E8\uFE0F", 5);
    // Spacing and line breaks are part of the expected text. Absent values print as nil, but an
    // absent postback prints as [:] and an empty attachment list as [].
    EXPECT_EQ(bare.description(),
        eye
            + QStringLiteral(
                "\n\"mid\":  m,\n\"type\":     general,\n\"date\":     2024-05-01 10:00:00 +0000,\n"
                "\"changedStatusAt\":  nil,\n\"status\":   nil,\n\"originator\":   nil,\n\n"
                "\"text\":     nil,\n\"postback\":     [:],\n\"receiverId\":   nil,\n\"event\":    nil,\n"
                "\"attachments\":  []\n\n"));
}

TEST_F(ChatMessageTest, editedBodyBecomesARedrawnMessage)
{
    const QDateTime when = at("2024-05-01T10:00:00Z");
    // The conversion leaves out the receiver and the attachments although the body has both. The
    // given time serves as the date and as the time of the change, and the bot sender makes the
    // message outbound.
    const std::shared_ptr<ChatMessage> message = decode<Msg>(
        R"({"mid":"m","text":"t","receiver":"r","originator":{"service":"bot"},"attachment":[{"type":"contact","mid":"c"}]})")
                                                     .toChatMessage(when);
    EXPECT_EQ(message->mid, QStringLiteral("m"));
    EXPECT_EQ(message->date, when);
    EXPECT_EQ(message->changedStatusAt, when);
    EXPECT_FALSE(message->receiverId);
    EXPECT_TRUE(message->attachments.isEmpty());
    EXPECT_EQ(message->type, MsgBound::outbound);
    EXPECT_TRUE(message->triggerRedraw);
}

TEST_F(ChatMessageTest, attachmentKindTests)
{
    const ChatMessage located = read(
        R"({"mid":"m","type":"inbound","date":"2024-05-01T10:00:00Z","attachment":[{"type":"location","mid":"l","coordinates":{"lat":1,"long":2}}]})");
    // The resolver answers by the kind of the attachment, so a location must not count as a
    // contact as well.
    const MessageTypeResolver resolver;
    EXPECT_TRUE(resolver.hasLocation(located));
    EXPECT_FALSE(resolver.hasContact(located));
    const ChatMessage none = read(R"({"mid":"m","type":"inbound","date":"2024-05-01T10:00:00Z"})");
    // Goes through the tests by member pointer. A message without attachments must answer false to
    // each of the six, so an empty list has to be handled before any element is looked at.
    for (auto test : {&MessageTypeResolver::hasImage, &MessageTypeResolver::hasFile,
             &MessageTypeResolver::hasVideo, &MessageTypeResolver::hasContact,
             &MessageTypeResolver::hasLocation, &MessageTypeResolver::hasProduct})
        EXPECT_FALSE((resolver.*test)(none));
}

TEST_F(ChatMessageTest, receivedItemsAreEnvelopesOrBareBodiesNeverGhosts)
{
    const std::shared_ptr<ChatMessage> envelope = ChatMessage::fromReceivedItem(
        JSON::fromData(R"({"_id":"e","time":"2024-05-01T10:00:00Z","msg":{"text":"t"}})"));
    EXPECT_EQ(envelope->mid, QStringLiteral("e"));
    EXPECT_EQ(envelope->text, QStringLiteral("t"));

    // There is no "msg" and the time is a number, so the item is read as a bare body. The missing
    // status does not become sent, as it does for an envelope, but an error whose event says why.
    const std::shared_ptr<ChatMessage> bare
        = ChatMessage::fromReceivedItem(JSON::fromData(R"({"mid":"b","text":"t","time":5})"));
    EXPECT_EQ(bare->mid, QStringLiteral("b"));
    ASSERT_TRUE(bare->status);
    EXPECT_TRUE(bare->status->isError());
    EXPECT_EQ(bare->status->errorEvent()->message(), QStringLiteral("No status"));

    // A body that would also read as an envelope (no "time") keeps its own fields.
    const std::shared_ptr<ChatMessage> body = ChatMessage::fromReceivedItem(
        JSON::fromData(R"({"mid":"b2","text":"hello","postback":{"type":"postback","value":"v"}})"));
    EXPECT_EQ(body->mid, QStringLiteral("b2"));
    EXPECT_EQ(body->text, QStringLiteral("hello"));
    ASSERT_TRUE(body->postback);
    EXPECT_EQ(body->postback->value, QStringLiteral("v"));
    // A body without a mid is known by the server's identifier, text or number.
    for (const auto &[json, mid] : {std::pair {R"({"_id":"srv-1","text":"t"})", "srv-1"},
             std::pair {R"({"_id":42,"text":"t"})", "42"}}) {
        EXPECT_EQ(ChatMessage::fromReceivedItem(JSON::fromData(json))->mid, QString::fromLatin1(mid)) << json;
    }

    // Without "msg" and without any body member it is no message: dropped with an error line,
    // however often it comes.
    EXPECT_FALSE(ChatMessage::isBareBody(JSON::fromData(R"({"_id":"x"})")));
    {
        GlobalLog log;
        // The first of these has type, status and time like a real envelope, and still counts as
        // empty. Each throws and adds one line, hence three lines for three items.
        for (const char *ghost : {R"({"_id":"x","type":"outbound","status":"sent","time":"2024-05-01T10:00:00Z"})",
                 R"({"_id":"x"})", "{}"}) {
            EXPECT_THROW(ChatMessage::fromReceivedItem(JSON::fromData(ghost)), DecodingError) << ghost;
        }
        ASSERT_EQ(log.lines().size(), 3);
        EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("Message dropped, it has no body: ")));
    }

    // The direction is the envelope's scoring, not its "type" standing in for the body's.
    const std::pair<const char *, MsgBound> directions[] = {
        {R"({"type":"outbound","msg":{"text":"x"}})", MsgBound::inbound},
        {R"({"type":"inbound","msg":{"text":"x","type":"outbound"}})", MsgBound::outbound},
        {R"({"type":"inbound","msg":{"text":"x"},"originator":{"service":"agent"}})", MsgBound::outbound},
    };
    for (const auto &[json, direction] : directions)
        EXPECT_EQ(ChatMessage::fromReceivedItem(JSON::fromData(json))->type, direction) << json;

    // An envelope whose time does not read keeps its body: it is dropped, not re-read.
    GlobalLog log;
    // The "msg" key settles that this is an envelope. Reading it again as a bare body would lose
    // the text inside, so it fails with a log line of its own.
    EXPECT_THROW(ChatMessage::fromReceivedItem(JSON::fromData(R"({"time":"yesterday","msg":{"text":"t"}})")),
        DecodingError);
    EXPECT_TRUE(
        log.lines().first().startsWith(QStringLiteral("Message dropped, its envelope does not read: ")));
    EXPECT_THROW(ChatMessage::fromReceivedItem(JSON::fromData("[1]")), DecodingError);
}

TEST(ModifyOrDeleteEvent, readsItsKeysLeniently)
{
    // The type in the JSON is ignored: the kind is fixed whatever "rate" says. The identifier is
    // copied from `mId`, and the written form holds only the type and that identifier.
    const ModifyOrDeleteEvent deletion
        = decode<ModifyOrDeleteEvent>(R"({"type":"rate","mId":"m2","bDelete":true})");
    EXPECT_EQ(deletion.mId, QStringLiteral("m2"));
    EXPECT_EQ(deletion.bDelete, true);
    EXPECT_EQ(deletion.id, QStringLiteral("m2"));
    EXPECT_EQ(deletion.type.kind(), SEvent::Case::modifyOrDelete);
    EXPECT_EQ(encode(deletion), R"({"type":"modifyOrDelete","id":"m2"})");

    // The text "true" is not accepted as a boolean, and an update whose own type does not read is
    // dropped whole. Only `mId` is required, in exactly this spelling and as text.
    const ModifyOrDeleteEvent lenient = decode<ModifyOrDeleteEvent>(
        R"({"mId":"m","bDelete":"true","toUpdate":{"type":"x"},"ownerId":1,"uid":"u"})");
    EXPECT_FALSE(lenient.bDelete || lenient.toUpdate || lenient.ownerId);
    EXPECT_EQ(lenient.uid, QStringLiteral("u"));
    EXPECT_EQ(decode<ModifyOrDeleteEvent>(R"({"mId":"m","toUpdate":{"text":"n"}})").toUpdate->text,
        QStringLiteral("n"));
    for (const char *json : {R"({"mid":"m"})", R"({"mId":5})"})
        decodingError<ModifyOrDeleteEvent>(json);
    // The kind passed to the constructor is ignored as well.
    EXPECT_EQ(ModifyOrDeleteEvent({.mId = QStringLiteral("0")}, SEvent::Case::read).type.kind(),
        SEvent::Case::modifyOrDelete);
}

TEST(DraftMessage, identityAndJSONForm)
{
    // Each default draft gets an identity of its own, so two empty drafts are not equal.
    const DraftMessage a;
    const DraftMessage b;
    EXPECT_NE(a, b);
    DraftMessage reset = a;
    // Resetting empties the draft and also gives it a new identity, so it no longer equals the
    // draft it was copied from.
    reset.reset();
    EXPECT_NE(reset, a);
    EXPECT_TRUE(reset.text.isEmpty() && reset.attachments.isEmpty());

    const auto first = decode<AttachData>(R"({"type":"contact","mid":"1"})").attachment();
    const auto second = decode<AttachData>(R"({"type":"contact","mid":"2"})").attachment();
    const QUuid id = QUuid::createUuid();
    const QDateTime date = at("2024-05-01T10:00:00Z");
    // Equality needs the same identifier, text, date and attachments, and the attachments in the
    // same order: swapping the two makes a different draft.
    const DraftMessage ordered(id, QStringLiteral("t"), {first, second}, date);
    EXPECT_EQ(ordered, DraftMessage(id, QStringLiteral("t"), {first, second}, date));
    EXPECT_EQ(qHash(ordered), qHash(DraftMessage(id, QStringLiteral("t"), {first, second}, date)));
    EXPECT_NE(ordered, DraftMessage(id, QStringLiteral("t"), {second, first}, date));

    const DraftMessage empty(id, QStringLiteral("t"), {}, date);
    const bj::value written = bj::parse(encode(empty));
    // The identifier is written in upper case without braces. `QUuid` prints lower case, hence the
    // conversion in the expected value.
    EXPECT_EQ(written.at("id"), bj::value(id.toString(QUuid::WithoutBraces).toUpper().toStdString()));
    EXPECT_EQ(written.at("text"), bj::value("t"));
    // An empty list is written as [] and not left out. For the date below, 2024-05-01 10:00 UTC is
    // 1714557600 seconds after 1970, and 2001 began at 978307200, which leaves 736250400.
    EXPECT_EQ(written.at("attachments"), bj::array());
    // Seconds since 2001-01-01.
    EXPECT_EQ(written.at("date").to_number<double>(), 736250400.0);
}
