/*
 * Covers the event kinds and the two event classes built on them. SEvent turns a wire name into a
 * kind, or keeps an unknown text as the open kind some. ChatEvent adds an identifier to a kind and
 * supplies the equality that Postback is compared with here. Postback adds a value and a caption,
 * which may come from the Keychain, so its tests run on a Keychain fixture and also check what
 * gets logged.
 */
#include "model/ChatEvent.h"
#include "model/Postback.h"
#include "model/SEvent.h"
#include "persistence/Keychain.h"

#include "ModelTestSupport.h"

using namespace mivora;
using namespace modeltest;
using Kind = SEvent::Case;

TEST(SEvent, namesAKindLenientlyAndKeepsOtherTexts)
{
    // A text names the first kind whose wire name contains it, ignoring letter case: "user" is
    // found in "block-user" and "history" in "loadHistory". The match goes one way only. "rated"
    // contains "rate" but is contained in no wire name, so it stays an open kind.
    const std::pair<const char *, SEvent> rows[] = {
        {"typing", Kind::typing},
        {"TYPING", Kind::typing},
        {"Typing", Kind::typing},
        {"typing-finished", Kind::typingFinished},
        {"agent-joined", Kind::agentConnected},
        {"event", Kind::gtmEvent},
        {"agent", Kind::agentConnected},
        {"message", Kind::messageAccepted},
        {"type", Kind::typedContent},
        {"user", Kind::block},
        {"history", Kind::loadHistory},
        {"rated", SEvent::some(QStringLiteral("rated"))},
        {"", SEvent::some(QString())},
    };
    for (const auto &[text, kind] : rows) {
        const SEvent read = SEvent::fromRawValue(QString::fromUtf8(text));
        // Equality goes by raw value, so it cannot tell a named kind from an open kind with the
        // same text. Comparing kind() as well closes that gap.
        EXPECT_EQ(read.kind(), kind.kind()) << text;
        EXPECT_EQ(read, kind) << text;
    }
    // Every wire name names its own kind.
    for (const SEvent &kind : SEvent::allCases())
        EXPECT_EQ(SEvent::fromRawValue(kind.rawValue()).kind(), kind.kind()) << kind.rawValue().toStdString();
    // The loop above walks allCases, so a new kind is covered there without a new row, but this
    // count has to be raised with it.
    EXPECT_EQ(SEvent::allCases().size(), 20);
    // An open kind keeps the spelling it was given, since the text may have to be written back.
    EXPECT_EQ(SEvent::fromRawValue(QStringLiteral("Rated")).rawValue(), QStringLiteral("Rated"));
}

TEST(SEvent, channelsAndCaptionsGoByCase)
{
    struct Row
    {
        SEvent kind;
        const char *socketEventName;
        LocaleString localeString;
        const char *caseName;
    };
    // Kinds with no channel of their own go out on "event". The last row shows that channel and
    // caption follow the case, not the text: some("rate") uses "event" and the loading caption,
    // although it equals rate, which uses "action".
    const Row rows[] = {
        {Kind::rate, "action", LocaleString::rateAgent, "rate"},
        {Kind::typedContent, "action", LocaleString::typing, "typedContent"},
        {Kind::form, "action", LocaleString::form, "form"},
        {Kind::postback, "postback", LocaleString::postback, "postback"},
        {Kind::read, "read", LocaleString::read, "read"},
        {Kind::agentConnected, "event", LocaleString::operatorJoined, "agentConnected"},
        {Kind::block, "event", LocaleString::block, "block"},
        {Kind::modifyOrDelete, "modifyOrDelete", LocaleString::youReceivedNewMessage, "modifyOrDelete"},
        {Kind::loadHistory, "loadHistory", LocaleString::loading, "loadHistory"},
        {SEvent::some(QStringLiteral("rate")), "event", LocaleString::loading, "some(\"rate\")"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.kind.socketEventName(), QString::fromUtf8(row.socketEventName)) << row.caseName;
        EXPECT_EQ(row.kind.localeString(), row.localeString) << row.caseName;
        EXPECT_EQ(row.kind.caseName(), QString::fromUtf8(row.caseName));
    }
    // The open kind naming "rate" equals rate and hashes alike.
    EXPECT_EQ(SEvent::some(QStringLiteral("rate")), SEvent(Kind::rate));
    // Equal values must hash alike, or hash containers would miss one when looking up the other.
    EXPECT_EQ(qHash(SEvent::some(QStringLiteral("rate"))), qHash(SEvent(Kind::rate)));
    EXPECT_EQ(SEvent(Kind::block).rawValue(), QStringLiteral("block-user"));
    EXPECT_EQ(SEvent(Kind::debug).notificationName(), QStringLiteral("debugMessage"));
}

TEST(SEvent, travelsAsItsRawValue)
{
    EXPECT_EQ(encode(SEvent(Kind::agentConnected)), "\"agent-joined\"");
    EXPECT_EQ(decode<SEvent>("\"AGENT-JOINED\"").kind(), Kind::agentConnected);
    // An unknown name survives a full round trip, because it is written as its own text.
    EXPECT_EQ(decode<SEvent>(encode(SEvent::some(QStringLiteral("zzz"))).c_str()),
        SEvent::some(QStringLiteral("zzz")));
    EXPECT_EQ(decodingError<SEvent>("5").kind(), DecodingError::Kind::typeMismatch);
}

TEST(ChatEvent, readsTheBaseForm)
{
    const ChatEvent typing = decode<ChatEvent>(R"({"type":"typing"})");
    EXPECT_EQ(typing.type.kind(), Kind::typing);
    // A payload without an id gets a new UUID, whose text without braces has 36 characters. Two
    // readings of the same JSON therefore differ in id.
    EXPECT_EQ(typing.id.size(), 36);
    EXPECT_NE(decode<ChatEvent>(R"({"type":"typing"})").id, typing.id);
    const ChatEvent rate = decode<ChatEvent>(R"({"type":"rate","id":5})");
    EXPECT_EQ(rate.type.kind(), Kind::rate);
    // A number as id is treated like a missing one and replaced, whereas a wrong type below makes
    // the decoding fail.
    EXPECT_EQ(rate.id.size(), 36);
    EXPECT_EQ(decode<ChatEvent>(R"({"type":"AGENT-JOINED","id":"e1"})").id, QStringLiteral("e1"));
    EXPECT_EQ(
        decode<ChatEvent>(R"({"type":"nothing-known"})").type, SEvent::some(QStringLiteral("nothing-known")));

    // A missing type, a number and a null are all reported as typeMismatch, so a caller cannot
    // tell absence from a wrong kind here.
    for (const char *json : {R"({"id":"e"})", R"({"type":5})", R"({"type":null})"}) {
        const DecodingError error = decodingError<ChatEvent>(json);
        EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch) << json;
    }
    decodingError<ChatEvent>("[]");
    decodingError<ChatEvent>("\"typing\"");
}

TEST(ChatEvent, writesTypeAndIdAndComparesByThemOnly)
{
    EXPECT_EQ(encode(ChatEvent(Kind::read, QStringLiteral("r1"))), R"({"type":"read","id":"r1"})");
    Postback postback;
    postback.id = QStringLiteral("same");
    postback.value = QStringLiteral("v");
    ChatEvent base(Kind::postback, QStringLiteral("same"));
    // The value of the postback plays no part in this comparison. Code that must notice a changed
    // value cannot rely on the base equality.
    EXPECT_TRUE(base == postback);
    // The cast makes the call use the base class hash, the one that belongs to the equality tested
    // above.
    EXPECT_EQ(qHash(base), qHash(static_cast<const ChatEvent &>(postback)));
    EXPECT_FALSE(base == ChatEvent(Kind::read, QStringLiteral("same")));
}

// Runs the Postback tests on the KeychainTest fixture, because decoding a postback can look up its
// caption in the Keychain.
class PostbackTest : public KeychainTest
{
};

TEST_F(PostbackTest, createdWithValueOrWithoutOne)
{
    // Declared before the postbacks are built, so that the events checked at the end include what
    // the constructors log.
    GlobalLog log;
    const Postback noCaption(QStringLiteral("v1"), std::nullopt);
    EXPECT_EQ(noCaption.value, QStringLiteral("v1"));
    EXPECT_EQ(noCaption.caption, QString());
    // The identifier starts with the value but is longer than it, unlike that of a decoded
    // postback, which equals the value.
    EXPECT_TRUE(noCaption.id.startsWith(QStringLiteral("v1")));
    EXPECT_GT(noCaption.id.size(), 2);
    EXPECT_EQ(noCaption.type.kind(), Kind::postback);

    // Without a value the given caption "c" is dropped too, the identifier is a fresh UUID, and
    // the type stays postback although "form" was passed.
    const Postback noValue(std::nullopt, QStringLiteral("c"), QStringLiteral("form"));
    EXPECT_EQ(noValue.value, QString());
    EXPECT_EQ(noValue.caption, QString());
    EXPECT_EQ(noValue.id.size(), 36);
    EXPECT_EQ(noValue.type.kind(), Kind::postback);

    const Postback menu = Postback::withValue();
    EXPECT_EQ(menu.value, QStringLiteral("_ihapgima4"));
    EXPECT_EQ(menu.caption, QStringLiteral("В меню"));
    // The socket receives the bare value as a JSON string, not an object with type and caption.
    EXPECT_EQ(menu.socketPayload(), boost::json::value("_ihapgima4"));

    const QList<LogEvent> events = log.events();
    // Of the three constructions only one logs, and it is a warning, not a failure: the postback
    // is still usable with an empty caption.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.front().message(), QStringLiteral("Caption is nil. Postback"));
    EXPECT_EQ(events.front().level(), LogLevel::warning);
}

TEST_F(PostbackTest, readsCaptionFromKeychainAndAlwaysAsPostback)
{
    Keychain::set(QStringLiteral("Stored"), Keychain::Keys::caption(QStringLiteral("posted")));
    struct Row
    {
        const char *json;
        const char *value;
        const char *caption;
    };
    // The caption is taken from the payload if it is a text, then from the Keychain entry for the
    // value, and finally from the value itself. So "posted" gives "Stored", while "never", which
    // has no entry, becomes its own caption.
    const Row rows[] = {
        {R"({"type":"form","value":"v","caption":"c"})", "v", "c"},
        {R"({"type":"postback","value":"posted"})", "posted", "Stored"},
        {R"({"type":"postback","value":"posted","caption":7})", "posted", "Stored"},
        {R"({"type":"postback","value":"never"})", "never", "never"},
        {R"({"type":"postback"})", "", ""},
    };
    for (const Row &row : rows) {
        const Postback postback = decode<Postback>(row.json);
        EXPECT_EQ(postback.value, QString::fromUtf8(row.value)) << row.json;
        EXPECT_EQ(postback.caption, QString::fromUtf8(row.caption)) << row.json;
        EXPECT_EQ(postback.id, postback.value);
        EXPECT_EQ(postback.type.kind(), Kind::postback);
    }
    // The id is not written. Nothing is lost, because decoding derives it from the value again,
    // and the round trip below compares equal.
    EXPECT_EQ(encode(decode<Postback>(rows[0].json)), R"({"type":"postback","value":"v","caption":"c"})");
    EXPECT_EQ(
        decode<Postback>(encode(decode<Postback>(rows[0].json)).c_str()), decode<Postback>(rows[0].json));
    EXPECT_EQ(decodingError<Postback>(R"({"type":"postback","value":5})").kind(),
        DecodingError::Kind::typeMismatch);
}

TEST_F(PostbackTest, aPayloadWithoutTypeIsLoggedAndNotRead)
{
    GlobalLog log;
    const DecodingError error = decodingError<Postback>(R"({"value":"v"})");
    // The length 1 counts UCS-4 units. This character lies above U+FFFF, so it takes two QChars in
    // the resulting string.
    const QString line = QString::fromUcs4(U"\U00101463", 1)
        + QStringLiteral("  in Postback  no  Event Type found postback");
    // Postback reports a missing type as valueNotFound with the path "type", where the base
    // ChatEvent reports typeMismatch. The logged line and the error description are the same text.
    EXPECT_EQ(error.kind(), DecodingError::Kind::valueNotFound);
    EXPECT_EQ(error.debugDescription(), line);
    EXPECT_EQ(pathText(error.codingPath()), QStringLiteral("type"));
    const QList<LogEvent> events = log.events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.front().message(), line);
    EXPECT_EQ(events.front().level(), LogLevel::error);
}
