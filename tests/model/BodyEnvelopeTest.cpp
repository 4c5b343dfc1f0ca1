/*
 * Decodes message bodies and the envelopes that carry them from literal JSON, and checks the
 * fields, the encoded text, equality and the direction that comes out. A body is read as `Msg` and
 * an envelope as `MessageData`, which holds its body in `msg` and fills gaps from one side to the
 * other: identifier, type and sender. The direction also depends on the user hash in the keychain,
 * so the direction tests store that hash before they decode. Failures are checked through
 * `decodingError`, their side effects through the log and the stored button captions.
 */
#include "model/MessageData.h"
#include "model/Msg.h"
#include "persistence/Keychain.h"
#include "support/ConsoleCapture.h"

#include "ModelTestSupport.h"

using namespace mivora;
using namespace modeltest;
using Service = OriginatorServiceType;

namespace {

// The alias after this class runs the envelope tests on the same fixture under a suite name of
// their own.
class MsgTest : public KeychainTest
{
protected:
    // `Keychain::set` takes the value first and the key second. `bound()` compares a receiver or
    // an owner with this hash, so a row that expects a match needs it stored beforehand.
    static void storeUserHash(const QString &hash) { Keychain::set(hash, Keychain::Keys::Case::userHash); }
};

using MessageDataTest = MsgTest;

} // namespace

TEST_F(MsgTest, readsLenientMidAndNoRequiredKey)
{
    // The identifier is read from text or a whole number, so 12345 becomes "12345". A boolean, a
    // fraction such as 12.5 and null give no identifier, yet the body still decodes.
    const std::pair<const char *, std::optional<QString>> rows[] = {
        {R"({"mid":12345})", QStringLiteral("12345")},
        {R"({"mid":"abc"})", QStringLiteral("abc")},
        {R"({"mid":true,"text":"t"})", std::nullopt},
        {R"({"mid":12.5,"text":"t"})", std::nullopt},
        {R"({"mid":null,"text":"t"})", std::nullopt},
        {R"({"text":"t"})", std::nullopt},
    };
    for (const auto &[json, mid] : rows)
        EXPECT_EQ(decode<Msg>(json).mid, mid) << json;
    const Msg noMid = decode<Msg>(R"({"text":"t"})");
    EXPECT_EQ(noMid.text, QStringLiteral("t"));
    // Without a mid, two calls of `id()` on the same object give different values, so such an
    // identifier cannot be kept for a later lookup.
    EXPECT_NE(noMid.id(), noMid.id());

    const Msg empty = decode<Msg>("{}");
    EXPECT_FALSE(empty.text || empty.type || empty.status || empty.originator || empty.postback
        || empty.buttons || empty.attachment || empty.receiver);
    EXPECT_EQ(empty.bound(), MsgBound::inbound);
    EXPECT_EQ(decode<Msg>(R"({"status":"error"})").status, MessageStatus(MessageStatus::Case::sent));
}

TEST_F(MsgTest, aFailingKeyIsLoggedAndFailsTheBody)
{
    // A failure nested in a button, the originator or an attachment fails the whole body, as does
    // an array in place of the object.
    for (const char *json : {R"({"type":"x"})", R"({"buttons":[{"caption":"c"}]})",
             R"({"originator":{"service":"operator"}})", R"({"attachment":[{"type":"image"}]})", "[]"}) {
        GlobalLog log;
        const DecodingError error = decodingError<Msg>(json);
        const QList<LogEvent> events = log.events();
        // The line is looked up by its prefix, so it need not be the first or the only entry in
        // the log.
        const auto line = std::find_if(events.cbegin(), events.cend(), [](const LogEvent &e) {
            return e.message().startsWith(QStringLiteral("Failed to decode MSG "));
        });
        // `find_if` returns the end when nothing matches, so the test has to stop here before the
        // iterator is dereferenced.
        ASSERT_NE(line, events.cend()) << json;
        EXPECT_EQ(line->message(), QStringLiteral("Failed to decode MSG ") + error.localizedDescription());
        EXPECT_EQ(line->level(), LogLevel::fatal);
        EXPECT_TRUE(line->hasError());
    }
}

TEST_F(MsgTest, keysAreReadInOrderSoAFailureBeforeTheButtonsStoresNoCaption)
{
    // The keys are read as text, receiver, postback, type, status, buttons, originator,
    // attachment: buttons store their captions as they are read.
    const struct
    {
        // A `"key":value` fragment that is spliced into the object ahead of the buttons, not a
        // document of its own.
        const char *failing;
        bool captionStored;
    } rows[] = {
        {R"("text":5)", false},
        {R"("receiver":5)", false},
        {R"("postback":5)", false},
        {R"("type":"x")", false},
        {R"("status":5)", false},
        {R"("originator":{"service":"operator"})", true},
        {R"("attachment":[{"type":"image"}])", true},
    };
    int n = 0;
    for (const auto &row : rows) {
        // A new value per row (order-1, order-2 and so on) keeps a caption stored by one row from
        // answering the lookup of a later one.
        const QString value = QStringLiteral("order-%1").arg(++n);
        // The failing key stands before the buttons in the text of every row, yet the originator
        // and attachment rows still store the caption. What counts is the decoder's reading order,
        // not the order in the document.
        const QByteArray json = QStringLiteral(R"({%1,"buttons":[{"value":"%2","caption":"Caption"}]})")
                                    .arg(QLatin1String(row.failing), value)
                                    .toUtf8();
        GlobalLog log;
        decodingError<Msg>(json.constData());
        EXPECT_EQ(Keychain::key(Keychain::Keys::caption(value)).has_value(), row.captionStored)
            << row.failing;
    }
}

TEST_F(MsgTest, writesPresentFieldsAndAttachmentsOnlyWhenThereAreSome)
{
    Msg body = decode<Msg>(R"({"mid":"m","text":"t","buttons":[],"attachment":[]})");
    // An empty button list is written as [], while an empty attachment list is left out.
    EXPECT_EQ(encode(body), R"({"mid":"m","text":"t","buttons":[]})");
    body = decode<Msg>(
        R"({"mid":"m","type":"inbound","status":"read","receiver":"r","originator":{"service":"user"},"attachment":[{"type":"contact","mid":"c1","name":"Ann"}]})");
    const std::string written = encode(body);
    // The first 73 characters end at the opening brace of the originator, which pins the key order
    // without fixing how the originator itself is written.
    EXPECT_EQ(written.substr(0, 73),
        R"({"mid":"m","type":"inbound","status":"read","receiver":"r","originator":{)");
    EXPECT_NE(written.find(R"("attachment":[{)"), std::string::npos);
    // Equality passes over the sender and the receiver, so this round trip proves only the
    // compared fields. The receiver is covered by the prefix above.
    EXPECT_EQ(decode<Msg>(written.c_str()), body);
}

TEST_F(MsgTest, directionOfAReceivedBody)
{
    storeUserHash(QStringLiteral("me"));
    struct Row
    {
        const char *json;
        MsgBound bound;
    };
    // A sender that settles the matter comes first: "user" is inbound even when the receiver is
    // the stored hash. `isBot` false without a service leaves the choice to the type. With no
    // sender the receiver decides, own hash outbound and another inbound, even against a type of
    // outbound. With neither, a button makes the body outbound, but an empty button list does not.
    const Row rows[] = {
        {R"({"originator":{"service":"user"},"receiver":"me"})", MsgBound::inbound},
        {R"({"originator":{"isBot":true}})", MsgBound::outbound},
        {R"({"originator":{"service":"agent","isBot":false}})", MsgBound::outbound},
        {R"({"originator":{"isBot":false},"type":"general"})", MsgBound::general},
        {R"({"receiver":"me"})", MsgBound::outbound},
        {R"({"receiver":"someone","type":"outbound"})", MsgBound::inbound},
        {R"({})", MsgBound::inbound},
        {R"({"buttons":[]})", MsgBound::inbound},
        {R"({"buttons":[{"value":"v"}]})", MsgBound::outbound},
        {R"({"type":"general"})", MsgBound::general},
    };
    for (const Row &row : rows)
        EXPECT_EQ(decode<Msg>(row.json).bound(), row.bound) << row.json;
    backend->removeAll(KeychainWrapper::defaultServiceName(), std::nullopt);
    // With the hash gone the receiver "me" matches nothing and counts as somebody else, so the
    // body turns inbound despite its type.
    EXPECT_EQ(decode<Msg>(R"({"receiver":"me","type":"outbound"})").bound(), MsgBound::inbound);
}

TEST_F(MsgTest, equalityIgnoresSenderPostbackReceiverAndAbsentLists)
{
    const Msg a = decode<Msg>(
        R"({"mid":"m","text":"t","originator":{"service":"bot"},"receiver":"r","buttons":[{"value":"v"}],"postback":{"type":"postback","value":"p"}})");
    // This body has no button list, and a list absent on one side does not break equality. The
    // hashes must agree too, or equal bodies would be lost in hashed containers.
    const Msg b = decode<Msg>(R"({"mid":"m","text":"t","originator":{"service":"user"}})");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Here both sides have a list, so the lists are compared: one button against none.
    EXPECT_NE(a, decode<Msg>(R"({"mid":"m","text":"t","buttons":[]})"));
    EXPECT_NE(a, decode<Msg>(R"({"mid":"m","text":"other"})"));
}

TEST_F(MsgTest, builtWithItsDefaults)
{
    const Msg body(Msg::Parameters {});
    ASSERT_TRUE(body.mid);
    EXPECT_EQ(body.mid->size(), 36);
    EXPECT_EQ(body.id(), *body.mid);
    EXPECT_EQ(body.status, MessageStatus(MessageStatus::Case::sent));
    EXPECT_EQ(body.originator->service, Service::user);
    EXPECT_EQ(body.originator->isBot, false);
    // An explicit `nullopt` overrides the default, so the sender stays absent instead of becoming
    // the user.
    EXPECT_EQ(
        Msg(Msg::Parameters {.status = std::nullopt, .originator = std::nullopt}).originator, std::nullopt);
}

TEST(PostMessage, writesTimeTypeAndBody)
{
    const PostMessage message(QStringLiteral("t"), MsgBound::outbound, decode<Msg>(R"({"mid":"m"})"));
    EXPECT_EQ(encode(message), R"({"time":"t","type":"outbound","msg":{"mid":"m"}})");
    EXPECT_EQ(message.id(), QStringLiteral("m"));
    // The two messages differ only in their time, which therefore must not enter the hash.
    EXPECT_EQ(qHash(message), qHash(PostMessage(QStringLiteral("u"), MsgBound::outbound, message.msg)));
}

TEST_F(MessageDataTest, readsIdentifierTimeBodyAndDirection)
{
    struct Row
    {
        const char *json;
        std::optional<QString> id;
        MsgBound type;
    };
    // `_id` counts only as text: the number 5 is passed over in favour of `uid`, which in turn
    // goes before the body's mid. The type comes from the envelope, then from the body, then falls
    // to general. A `system` or `originator` that does not read is dropped without failing the
    // envelope.
    const Row rows[] = {
        {R"({"msg":{"mid":42}})", QStringLiteral("42"), MsgBound::general},
        {R"({"_id":5,"uid":"u1","msg":{"mid":"m"}})", QStringLiteral("u1"), MsgBound::general},
        {R"({"_id":"i1","uid":"u1"})", QStringLiteral("i1"), MsgBound::general},
        {R"({"msg":{"type":"outbound"}})", std::nullopt, MsgBound::outbound},
        {R"({"type":"inbound","msg":{"type":"outbound"}})", std::nullopt, MsgBound::inbound},
        {R"({"system":[1],"originator":{"service":"operator"},"msg":{}})", std::nullopt, MsgBound::general},
    };
    for (const Row &row : rows) {
        const MessageData message = decode<MessageData>(row.json);
        EXPECT_EQ(message._id, row.id) << row.json;
        EXPECT_EQ(message.type, row.type) << row.json;
        EXPECT_FALSE(message.system) << row.json;
        EXPECT_FALSE(message.originator) << row.json;
    }
    // No "msg": the default body, whose fresh mid is the identifier.
    const MessageData bare = decode<MessageData>("{}");
    EXPECT_EQ(bare._id, bare.msg.mid);
    EXPECT_EQ(bare.msg.status, MessageStatus(MessageStatus::Case::sent));
    EXPECT_EQ(bare.msg.type, MsgBound::general);
    EXPECT_LE(qAbs(bare.time.msecsTo(QDateTime::currentDateTimeUtc())), 5000);

    const MessageData withSystem = decode<MessageData>(R"({"system":{"a":1},"history":["h"]})");
    EXPECT_EQ(withSystem.system->value(QStringLiteral("a")), JSON(1));
    EXPECT_EQ(withSystem.history, QList<QString> {QStringLiteral("h")});
}

TEST_F(MessageDataTest, serverTimesReadWithAnyFractionAndOtherValuesFail)
{
    // 13:00 at +03:00 is 10:00 UTC, and the fraction .123456 is cut to 123 milliseconds.
    const std::pair<const char *, qint64> times[] = {
        {R"({"time":"2024-05-01T10:00:00.250Z"})", 1714557600250},
        {R"({"time":"2024-05-01T10:00:00Z"})", 1714557600000},
        {R"({"time":"2024-05-01T13:00:00.123456+03:00"})", 1714557600123},
    };
    for (const auto &[json, msecs] : times)
        EXPECT_EQ(decode<MessageData>(json).time.toMSecsSinceEpoch(), msecs) << json;

    const DecodingError badText = decodingError<MessageData>(R"({"time":"01.05.2024"})");
    EXPECT_EQ(badText.kind(), DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(badText.debugDescription(),
        QStringLiteral("Date string does not match format expected by formatter."));
    EXPECT_EQ(pathText(badText.codingPath()), QStringLiteral("time"));
    for (const char *json : {R"({"time":5})", R"({"type":"x"})", R"({"msg":{"type":"x"}})", R"({"status":1})",
             R"({"ownerId":1})", R"({"history":"h"})", R"({"changedStatusAt":1})", "[]"})
        decodingError<MessageData>(json);
}

TEST_F(MessageDataTest, theBodyKeepsItsSenderWhenTheEnvelopeNamesNone)
{
    const MessageData withSender
        = decode<MessageData>(R"({"originator":{"service":"agent"},"msg":{"originator":{"service":"bot"}}})");
    EXPECT_EQ(withSender.msg.originator->service, Service::agent);
    const MessageData without = decode<MessageData>(R"({"msg":{"originator":{"service":"bot"}}})");
    EXPECT_EQ(without.msg.originator->service, Service::bot);
}

TEST_F(MessageDataTest, directionScores)
{
    storeUserHash(QStringLiteral("me"));
    struct Row
    {
        const char *json;
        MsgBound bound;
    };
    // The pairs beside the rows are outbound : inbound, and the larger side wins. {} scores 0 : 1;
    // an owner other than the user makes that 1 : 1, and this tie goes to outbound, whereas 0 : 0
    // is general. An agent sender scores 2 : 0, and a body type of inbound adds three to the other
    // side, giving 2 : 3.
    const Row rows[] = {
        {R"({})", MsgBound::inbound}, // 0 : 1
        {R"({"originator":{"isBot":false}})", MsgBound::general}, // 0 : 0
        {R"({"originator":{"service":"agent"}})", MsgBound::outbound}, // 2 : 0
        {R"({"originator":{"service":"agent"},"msg":{"type":"inbound"}})", MsgBound::inbound}, // 2 : 3
        {R"({"ownerId":"other"})", MsgBound::outbound}, // 1 : 1, a tie
        {R"({"ownerId":"me"})", MsgBound::inbound}, // 0 : 2
        {R"({"originator":{"isBot":false},"msg":{"receiver":"me"},"ownerId":"other"})",
            MsgBound::inbound}, // 0 : 1
        {R"({"originator":{"service":"user"},"msg":{"type":"outbound","buttons":[{"value":"v"}]}})",
            MsgBound::inbound},
        {R"({"originator":{"isBot":true},"msg":{"type":"inbound"}})", MsgBound::outbound},
        {R"({"msg":{"type":"inbound","buttons":[{"value":"v"}]}})", MsgBound::outbound},
        {R"({"originator":{"isBot":false},"msg":{"type":"outbound"}})", MsgBound::outbound},
    };
    for (const Row &row : rows)
        EXPECT_EQ(decode<MessageData>(row.json).bound(), row.bound) << row.json;
}

TEST_F(MessageDataTest, printedDirectionStepsMaskTheUserHashes)
{
    storeUserHash(QStringLiteral("hash-of-me"));
    // Declared outside the block because the capture object is destroyed at its end, before the
    // expectations run.
    QStringList printed;
    {
        test::ConsoleCapture console;
        for (const char *json : {R"({"msg":{"receiver":"hash-of-me"}})", R"({"ownerId":"hash-of-me"})",
                 R"({"ownerId":"hash-of-other"})"})
            decode<MessageData>(json).bound();
        printed = QString::fromStdString(console.take()).split('\n', Qt::SkipEmptyParts);
    }
    const std::string all = printed.join('\n').toStdString();
    // `contains` on the list matches a whole line. The number is the length of the hidden hash:
    // "hash-of-me" has 10 characters, "hash-of-other" 13.
    EXPECT_TRUE(printed.contains("receiverId is me ***(10) found")) << all;
    EXPECT_TRUE(printed.contains("owner ***(13) found")) << all;
    EXPECT_FALSE(printed.join('\n').contains("hash-of")) << all;
}

TEST_F(MessageDataTest, writesNeitherTypeTimeNorSystem)
{
    const MessageData message = decode<MessageData>(
        R"({"_id":"i","type":"outbound","time":"2024-05-01T10:00:00Z","system":{"a":1},"status":"sent","messengerId":"web","msg":{"mid":"m"},"originator":{"service":"bot"}})");
    // The body had no sender in the input; it is written with the one taken from the envelope.
    const std::string expected
        = R"({"_id":"i","status":"sent","messengerId":"web","msg":{"mid":"m","originator":{"service":"bot"}},"originator":{"service":"bot"}})";
    EXPECT_EQ(encode(message), expected);
    EXPECT_EQ(bj::serialize(message.socketPayload()), expected);
    const MessageData back = decode<MessageData>(expected.c_str());
    // The written form has no type, so an outbound envelope reads back as general.
    EXPECT_EQ(back.type, MsgBound::general);
    EXPECT_FALSE(back.system);
    EXPECT_EQ(back, decode<MessageData>(expected.c_str()));
}
