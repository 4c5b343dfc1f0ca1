/*
 * Covers the socket events for chat, rating and debugging, each with its own rules for reading and
 * writing. SocketChatEvent drops most values of the wrong kind, RateEventData fixes its kind to
 * rate, and DebugSocketEvent rejects wrongly typed fields. Where no identifier is given a new UUID
 * is made, so those tests check its form and not its text. Building some of these events writes to
 * the global log, which is why a GlobalLog is created before the events whose lines are counted.
 */
#include "core/Iso8601.h"
#include "model/DebugSocketEvent.h"
#include "model/Rating.h"
#include "model/SocketChatEvent.h"

#include "ModelTestSupport.h"

using namespace mivora;
using namespace modeltest;
using Kind = SEvent::Case;

namespace {

// Accepts only the bare upper-case form. The length of 36 rules out the braces that
// QUuid::toString adds by default, which make 38 characters, and the isNull check rejects text
// that does not parse.
bool isUuid(const QString &text)
{
    return text.size() == 36 && !QUuid::fromString(text).isNull() && text == text.toUpper();
}

} // namespace

TEST(SocketChatEvent, readsTextKeysLenientlyAndTakesItsIdentifierFromEventIdThenMid)
{
    const auto bare = decode<SocketChatEvent>(R"({"type":"AGENT-JOINED"})");
    EXPECT_EQ(bare.type.kind(), Kind::agentConnected);
    EXPECT_TRUE(isUuid(bare.id));
    EXPECT_FALSE(bare.name || bare.time || bare.mid || bare.eventId);

    struct Row
    {
        const char *json;
        const char *id; // nullptr: a new UUID
    };
    // A key that is not text is passed over as if absent: eventId 7 gives way to mid "m1", and
    // with eventId null and mid a list nothing is left, so a UUID is made.
    const Row identifiers[] = {
        {R"({"type":"read","eventId":"e1","mid":"m1"})", "e1"},
        {R"({"type":"read","mid":"m1"})", "m1"},
        {R"({"type":"read","eventId":7,"mid":"m1"})", "m1"},
        {R"({"type":"read","eventId":null,"mid":[1]})", nullptr},
    };
    for (const Row &row : identifiers) {
        const auto event = decode<SocketChatEvent>(row.json);
        if (row.id) {
            EXPECT_EQ(event.id, QString::fromUtf8(row.id)) << row.json;
        } else {
            EXPECT_TRUE(isUuid(event.id)) << row.json;
        }
    }

    const auto full = decode<SocketChatEvent>(R"({"type":"conversation-ended","eventId":"e","name":"Anna",
        "title":5,"timeout":30,"time":"2024-05-01T12:00:00.250Z","stage":"s","threadId":"t","agentId":"a"})");
    EXPECT_EQ(full.name, QStringLiteral("Anna"));
    EXPECT_EQ(full.title, std::nullopt) << "a value of another kind is dropped";
    EXPECT_EQ(full.timeout, std::nullopt) << "not read";
    EXPECT_EQ(full.time, Iso8601::fromString(u"2024-05-01T12:00:00.250Z"));

    // "dt" counts only when "time" is absent or not text.
    const char *dt = R"("dt":"2024-05-01T10:00:00.000Z")";
    EXPECT_EQ(decode<SocketChatEvent>((std::string(R"({"type":"read","time":5,)") + dt + "}").c_str()).time,
        Iso8601::fromString(u"2024-05-01T10:00:00.000Z"));
    // The text "soon" is no valid time, but it is text, so dt is not consulted and the time stays
    // empty.
    EXPECT_EQ(
        decode<SocketChatEvent>((std::string(R"({"type":"read","time":"soon",)") + dt + "}").c_str()).time,
        std::nullopt);

    // The type is the strict key: leaving it out gives keyNotFound, while a number gives
    // typeMismatch. An array in place of the object is a typeMismatch too.
    EXPECT_EQ(decodingError<SocketChatEvent>(R"({"eventId":"e"})").kind(), DecodingError::Kind::keyNotFound);
    EXPECT_EQ(decodingError<SocketChatEvent>(R"({"type":3})").kind(), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(decodingError<SocketChatEvent>(R"(["read"])").kind(), DecodingError::Kind::typeMismatch);
}

TEST(SocketChatEvent, writesPresentFieldsWithoutIdAndLogsWhenBuilt)
{
    GlobalLog log;
    // With no eventId given, the identifier comes from mid. The second event has neither and gets
    // a UUID.
    const SocketChatEvent byText(QStringLiteral("open-linker"), {.mid = QStringLiteral("m"), .timeout = 30});
    const SocketChatEvent byKind(Kind::gaEvent, {});
    EXPECT_EQ(byText.id, QStringLiteral("m"));
    EXPECT_TRUE(isUuid(byKind.id));
    // The identifier is not written under a key of its own. The timeout is a floating-point
    // number, and Boost.JSON writes 30 in that form as 3E1.
    EXPECT_EQ(encode(byText), R"({"type":"open-linker","mid":"m","timeout":3E1})");
    const QStringList lines = log.lines();
    // Each of the two constructors logs one line, with a different heading. Decoding or copying an
    // event before this point could change the count.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("SocketChatEvent: openLinker: \n {")))
        << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).startsWith(
        QString::fromUcs4(U"\U001002AA") + QStringLiteral(" Socket Event: gaEvent: \n ")));

    // Written and read back, the identifier survives only through eventId or mid.
    const auto again = decode<SocketChatEvent>(encode(byText).c_str());
    // The copy equals the first event although its timeout was lost, because the timeout takes no
    // part in the comparison.
    EXPECT_EQ(again, byText);
    EXPECT_EQ(again.timeout, std::nullopt);

    // Equal and hashed by identifier and kind only.
    auto titled = std::make_shared<SocketChatEvent>(byText);
    titled->title = QStringLiteral("other");
    EXPECT_EQ(*titled, byText);
    // The casts select the hash for the ChatEvent base, which has to agree with the equality
    // checked above.
    EXPECT_EQ(qHash(static_cast<const ChatEvent &>(*titled)), qHash(static_cast<const ChatEvent &>(byText)));
}

TEST(RateEventData, isAlwaysRateAndWritesAbsentFieldsAsNull)
{
    // The type "typing" is read over and the kind is still rate. A numeric dt is dropped, then
    // written as null like the other absent fields.
    const auto request = decode<RateEventData>(R"({"type":"typing","eventId":"r1","stage":"invite","dt":5})");
    EXPECT_EQ(request.type.kind(), Kind::rate);
    EXPECT_EQ(request.id, QStringLiteral("r1"));
    EXPECT_TRUE(request.stage && request.stage->isInvite());
    EXPECT_EQ(request.dt, std::nullopt);
    EXPECT_EQ(encode(request),
        R"({"type":"rate","agentId":null,"eventId":"r1","dt":null,"originator":null,"stage":"invite"})");

    // The stage is matched with regard to case: "Invite" is kept as text but is not the invite
    // stage. A missing eventId is replaced by a UUID, which id then shares.
    const auto fresh = decode<RateEventData>(R"({"type":"rate","stage":"Invite"})");
    EXPECT_TRUE(isUuid(fresh.eventId));
    EXPECT_EQ(fresh.id, fresh.eventId);
    EXPECT_FALSE(fresh.stage->isInvite());
    EXPECT_EQ(fresh.stage->rawValue(), QStringLiteral("Invite"));
    EXPECT_EQ(decode<RateEventData>(R"({"type":"rate","stage":1})").stage, std::nullopt);
    // The type key must be present even though its text does not decide the kind.
    EXPECT_EQ(decodingError<RateEventData>(R"({"eventId":"r1"})").kind(), DecodingError::Kind::keyNotFound);
    EXPECT_EQ(RateEventData::Stage::fromRawValue(QStringLiteral("invite")), RateEventData::Stage::invite());
}

TEST(RateAction, readsStrictKeysAndLenientOptionsComparesWithoutTheDate)
{
    const auto action
        = decode<RateAction>(R"({"type":"rate","eventId":"r1","score":"5","originator":"o","dt":"d"})");
    // The text "5" is not converted to a number; the score is dropped and the action still reads.
    EXPECT_EQ(action.score, std::nullopt);
    EXPECT_EQ(action.originator, QStringLiteral("o"));
    EXPECT_EQ(decodingError<RateAction>(R"({"type":"rate"})").kind(), DecodingError::Kind::keyNotFound);
    EXPECT_EQ(decodingError<RateAction>(R"({"eventId":"r1"})").kind(), DecodingError::Kind::keyNotFound);

    const RateAction bare {.eventId = QStringLiteral("r1")};
    // An absent score is left out of the payload, unlike in RateEventData, where absent fields
    // appear as null.
    EXPECT_EQ(bj::serialize(bare.socketPayload()), R"({"eventId":"r1","type":"rate"})");
    RateAction scored = bare;
    scored.score = 4;
    EXPECT_EQ(bj::serialize(scored.socketPayload()), R"({"eventId":"r1","type":"rate","score":4})");

    // Only dt differs here, so equality and hash must hold. The score does count, which sets
    // scored apart from bare.
    RateAction dated = scored;
    dated.dt = QStringLiteral("2024");
    EXPECT_EQ(dated, scored);
    EXPECT_EQ(qHash(dated), qHash(scored));
    EXPECT_NE(scored, bare);
}

TEST(DebugSocketEvent, readsItsTraceStrictlyAndWritesOnlyTheBase)
{
    GlobalLog log;
    const auto bare = decode<DebugSocketEvent>(R"({"type":"debugMessage"})");
    EXPECT_EQ(bare.type.kind(), Kind::debug);
    EXPECT_TRUE(isUuid(bare.eventId));
    EXPECT_EQ(bare.id, bare.eventId);
    // Compares the whole list, so reading this event must log exactly one line, and that line
    // carries the generated eventId.
    EXPECT_EQ(log.lines(),
        QStringList {QStringLiteral("Debug Socket Event started init with ID:  ") + bare.eventId});

    const auto full = decode<DebugSocketEvent>(R"({"type":"debugMessage","eventId":"d1","nodeId":"n",
        "inputData":{"input1":"a","input222":"b"},"internalLogic":{"logicData":true},
        "outputData":{"number":3},"success":false,"result":[1,{"x":null}],"error":"boom"})");
    // The key input222 is not one that is read, so the second input stays empty without an error.
    EXPECT_EQ(full.inputData, (DebugSocketEvent::InputData {QStringLiteral("a"), std::nullopt}));
    EXPECT_EQ(full.internalLogic->logicData, true);
    EXPECT_EQ(full.outputData->number, 3);
    EXPECT_EQ(full.success, false);
    EXPECT_EQ(full.result, JSON::parseJSON(QStringLiteral(R"([1,{"x":null}])")));
    EXPECT_EQ(full.error, JSON(QStringLiteral("boom")));
    EXPECT_EQ(encode(full), R"({"type":"debugMessage","id":"d1"})");

    // A field of the wrong kind fails the event. The key for the second input is spelled imput222:
    // a number there is refused, whereas input222 above was ignored.
    for (const char *json :
        {R"({"type":"debugMessage","success":"true"})", R"({"type":"debugMessage","nodeId":1})",
            R"({"type":"debugMessage","inputData":{"imput222":2}})", R"({"eventId":"d1"})"})
        EXPECT_THROW(decode<DebugSocketEvent>(json), DecodingError) << json;

    const auto again = decode<DebugSocketEvent>(encode(full).c_str());
    EXPECT_NE(again.eventId, full.eventId) << "the written form has no eventId";
    EXPECT_FALSE(again.nodeId);
}
