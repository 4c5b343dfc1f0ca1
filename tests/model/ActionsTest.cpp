/*
 * Checks how chat actions are named, sent and read back as JSON, along with the history request
 * and chat thread types. Going out, an action's type picks the socket event name and its payload
 * is compared as exact text; coming in, the payload types are tried in a fixed order and the first
 * that fits wins. A fixed date keeps the expected text stable, and the read receipt's check also
 * sets the process time zone for its duration.
 */
#include "core/Iso8601.h"
#include "model/ActionData.h"
#include "model/ActionDataSubject.h"
#include "model/ChatThread.h"

#include "ModelTestSupport.h"

#include <ctime>

using namespace mivora;
using namespace modeltest;
using Kind = SEvent::Case;

namespace {

// 2024-05-01T12:00:00.250Z: 736257600.25 seconds after 2001-01-01.
const QDateTime fixedClock(QDate(2024, 5, 1), QTime(12, 0, 0, 250), Qt::UTC);

// The Socket.IO item as the library writes JSON text.
QByteArray written(const bj::value &item)
{
    return JSONEncoder().write(item);
}

} // namespace

TEST(ClientActions, payloadsAreByteExactForAFixedClock)
{
    // The composer's notice: the user hash as originator, no id (the seconds of its date).
    const auto typing = std::make_shared<TypingEvent>(TypingEvent::withId(
        std::nullopt, fixedClock, TypingEvent::defaultTimeout, QStringLiteral("user-hash")));
    const ActionData read = ReadAction {.date = fixedClock};
    // The null session identifier is written as an empty string, not as null, and the offset of -1
    // goes out unchanged.
    const ActionData history = LoadHistory {QString(), -1};
    const ActionData content
        = TypedContent {.alreadyTypedText = QStringLiteral("Hi \"you\""), .mid = QStringLiteral("M1")};

    struct Row
    {
        ActionData action;
        const char *socketEventName;
        QByteArray item;
    };
    // The typing notice writes one moment in two ways. Its date counts from 2001 and keeps the
    // fraction, 736257600.25, while its id counts whole seconds from 1970: 736257600 + 978307200 =
    // 1714564800. A postback sends its bare value without type or caption. A JSON object goes out
    // as it is, but a JSON array is replaced by an empty object.
    const Row rows[] = {
        {typing, "action",
            R"({"timeout":60000,"date":736257600.25,"originator":"user-hash","id":"1714564800","type":"typing"})"},
        {content, "action", R"({"type":"typed-content","alreadyTypedText":"Hi \"you\"","mid":"M1"})"},
        {ActionData(), "action", R"("typing-finished")"},
        {QStringLiteral("anything"), "action", R"("anything")"},
        {history, "loadHistory", R"({"sessionId":"","offset":-1})"},
        {std::make_shared<Postback>(Postback::withValue(QStringLiteral("menu"), QString())), "postback",
            R"("menu")"},
        {RateAction {.eventId = QStringLiteral("r")}, "action", R"({"eventId":"r","type":"rate"})"},
        {JSON::parseJSON(QStringLiteral(R"({"a":[1]})")), "event", R"({"a":[1]})"},
        {JSON::parseJSON(QStringLiteral("[1,2]")), "event", "{}"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.action.type().socketEventName(), QString::fromLatin1(row.socketEventName))
            << row.item.toStdString();
        // The comparison is on bytes, so key order and the absence of spaces count too.
        EXPECT_EQ(written(row.action.socketPayload()), row.item);
    }

    // The read receipt's item and identifier: the date as ISO 8601 text with milliseconds
    // in the user's zone (UTC here).
    const QByteArray zone = qgetenv("TZ");
    // The receipt's text depends on the local zone, so TZ is set and tzset() called before the
    // payload is made; the C library may otherwise keep using the old zone.
    qputenv("TZ", "UTC");
    tzset();
    EXPECT_EQ(written(read.socketPayload()), R"("2024-05-01T12:00:00.250Z")");
    EXPECT_EQ(std::get<ReadAction>(read.action()).id(), QStringLiteral("2024-05-01T12:00:00.250Z"));
    // A null value means TZ was not set at all, which differs from set but empty, so it is unset
    // again and not written back as an empty string. The checks above are EXPECTs, so this still
    // runs when they fail.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    EXPECT_EQ(read.type().socketEventName(), QStringLiteral("read"));
}

TEST(ClientActions, everyKindHasItsEmitChannel)
{
    const std::pair<const char *, const char *> rows[]
        = {{"rate", "action"}, {"typing", "action"}, {"typed-content", "action"},
            {"typing-finished", "action"}, {"form", "action"}, {"postback", "postback"}, {"read", "read"},
            {"modifyOrDelete", "modifyOrDelete"}, {"loadHistory", "loadHistory"}, {"agent-joined", "event"},
            {"agent-disconnected", "event"}, {"message-accepted", "event"}, {"conversation-started", "event"},
            {"conversation-proceeding", "event"}, {"conversation-ended", "event"}, {"gtm-event", "event"},
            {"ga-event", "event"}, {"open-linker", "event"}, {"block-user", "event"},
            {"debugMessage", "event"}, {"json", "event"}};
    for (const auto &[name, channel] : rows)
        EXPECT_EQ(
            SEvent::fromRawValue(QString::fromLatin1(name)).socketEventName(), QString::fromLatin1(channel))
            << name;
    // Ties the table to the enumeration: a case added without a row here breaks the count. The
    // extra one is the name json, which kindGoesByCase builds through SEvent::some().
    EXPECT_EQ(qsizetype(std::size(rows)), SEvent::allCases().size() + 1);
}

TEST(ClientActions, kindGoesByCase)
{
    // The payload held decides the type: this receipt carries rate in its own type field and is
    // still reported as read.
    EXPECT_EQ(ActionData(ReadAction {.type = Kind::rate, .date = fixedClock}).type(), SEvent(Kind::read));
    EXPECT_EQ(ActionData(JSON(true)).type(), SEvent::some(QStringLiteral("json")));
    EXPECT_EQ(ActionData(JSON(true)).kind(), ActionData::Case::any);
    // The words of a plain string are not looked up, so even the text typing makes a
    // typing-finished action.
    EXPECT_EQ(ActionData(QStringLiteral("typing")).kind(), ActionData::Case::typingFinished);
    EXPECT_EQ(ActionData(FormFilled {}).type(), SEvent(Kind::form));
    // A type built from the raw text read equals the default one, so equality goes by the name and
    // not by how the value was made.
    EXPECT_EQ((ReadAction {.type = SEvent::some(QStringLiteral("read")), .date = fixedClock}),
        (ReadAction {.date = fixedClock}));
}

TEST(ClientActions, readingTriesPayloadTypesInOrder)
{
    struct Row
    {
        const char *json;
        ActionData::Case kind;
    };
    // The order of attempts decides wherever an object fits several types. The notice with neither
    // type nor date is the one that reads as typing, since a type with a numeric date is taken as
    // a read receipt first. Values that fit no object type, such as a bare 5, end up as
    // typing-finished text.
    const Row rows[] = {
        {R"({"type":"rate","eventId":"r"})", ActionData::Case::rate},
        {R"({"type":"read","date":0})", ActionData::Case::read},
        // A typing notice has a "type" and a numeric "date": it reads as a read receipt.
        {R"({"timeout":60000,"date":5,"originator":null,"id":"h","type":"typing"})", ActionData::Case::read},
        {R"({"timeout":60000,"id":"h"})", ActionData::Case::typing},
        {R"({"type":"form","fields":[{"name":"a","value":"1"}]})", ActionData::Case::form},
        {R"({"type":"postback","value":"v","caption":"c"})", ActionData::Case::postback},
        // Any object with a "type" reads as a postback before a typed-content value is tried.
        {R"({"type":"typed-content","alreadyTypedText":"t","mid":"m"})", ActionData::Case::postback},
        {R"({"sessionId":"s","offset":3})", ActionData::Case::loadHistory},
        {R"("typing-finished")", ActionData::Case::typingFinished},
        {"5", ActionData::Case::typingFinished},
    };
    for (const Row &row : rows)
        EXPECT_EQ(decode<ActionData>(row.json).kind(), row.kind) << row.json;

    // Dates are read as seconds from the start of 2001, so 0 is that very midnight in UTC. This
    // differs from the ISO 8601 text that the receipt sends.
    EXPECT_EQ(std::get<ReadAction>(decode<ActionData>(R"({"type":"read","date":0})").action()).date,
        QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    // The number is kept as its text.
    EXPECT_EQ(std::get<QString>(decode<ActionData>("5").action()), QStringLiteral("5"));
    // Written as the payload's own form.
    EXPECT_EQ(encode(ActionData(LoadHistory {QStringLiteral("s"), 3})), R"({"sessionId":"s","offset":3})");
    EXPECT_EQ(encode(ActionData()), R"("typing-finished")");
}

TEST(LoadHistory, readsBothKeysStrictly)
{
    // The unknown type key is ignored; strictness concerns the two known keys, where the text "4"
    // is not converted to a number and a missing sessionId is an error.
    const auto request = decode<LoadHistory>(R"({"sessionId":"s","offset":4,"type":"x"})");
    EXPECT_EQ(request, (LoadHistory {QStringLiteral("s"), 4}));
    // The identifier is the session alone, so requests with offsets 4 and 5 share it and yet
    // compare unequal.
    EXPECT_EQ(request.id(), QStringLiteral("s"));
    EXPECT_EQ(decodingError<LoadHistory>(R"({"sessionId":"s","offset":"4"})").kind(),
        DecodingError::Kind::typeMismatch);
    EXPECT_EQ(decodingError<LoadHistory>(R"({"offset":4})").kind(), DecodingError::Kind::keyNotFound);
    EXPECT_NE(request, (LoadHistory {QStringLiteral("s"), 5}));
}

TEST(ChatThread, readsOnlyTheIdentifierAsRequiredAndWritesEveryKey)
{
    const auto bare = decode<ChatThread>(R"({"_id":"t1"})");
    EXPECT_EQ(bare.id, QStringLiteral("t1"));
    // Absent values are written as null and not left out. The keys come in alphabetical order,
    // with the underscore of _id ahead of the lowercase letters.
    EXPECT_EQ(encode(bare),
        R"({"_id":"t1","channel":null,"entryPoints":null,"idx":null,"isDefault":null,"language":null,)"
        R"("languages":null,"name":null,"ownerId":null,"transferId":null,"type":null})");

    const char *full
        = R"({"_id":"t1","channel":{"web":true},"entryPoints":[],"idx":2,"isDefault":false,)"
          R"("language":"ru","languages":["ru","en"],"name":"Main","ownerId":"o","transferId":"x",)"
          R"("type":"public"})";
    const auto thread = decode<ChatThread>(full);
    EXPECT_EQ(thread.entryPoints, QList<QString>());
    EXPECT_NE(thread.entryPoints, bare.entryPoints) << "an empty list is present";
    EXPECT_EQ(thread.channel, JSON::parseJSON(QStringLiteral(R"({"web":true})")));
    // Reading back what was written must give an equal thread, and equal threads must hash alike
    // to work as keys. The temporary string behind c_str() lives until the end of the full
    // expression, so the pointer stays valid during the decoding.
    EXPECT_EQ(decode<ChatThread>(encode(thread).c_str()), thread);
    EXPECT_EQ(qHash(decode<ChatThread>(encode(thread).c_str())), qHash(thread));

    // Optional keys may be absent or null but not of another type: "2" does not pass for a number,
    // "true" does not pass for a boolean, and a single number in entryPoints fails the whole
    // thread. The first entry fails because id is not _id.
    for (const char *json :
        {R"({"id":"t1"})", R"({"_id":5})", R"({"_id":"t","idx":"2"})", R"({"_id":"t","isDefault":"true"})",
            R"({"_id":"t","entryPoints":[1]})", R"({"_id":"t","name":3})"})
        EXPECT_THROW(decode<ChatThread>(json), DecodingError) << json;
    // A null and a missing key read as the same absent value.
    EXPECT_EQ(
        decode<ChatThread>(R"({"_id":"t","idx":null,"channel":null})"), decode<ChatThread>(R"({"_id":"t"})"));
}
