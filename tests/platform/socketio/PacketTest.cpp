/*
 * Checks the pure functions below the network: reading and writing of Engine.IO frames, the
 * handshake and Socket.IO packets, the reconnect delay and the status names. The layers nest: an
 * Engine.IO message frame such as 42["a"] yields the data 2["a"], which is the text of a Socket.IO
 * event packet. Most tests walk a table of inputs and expected results, and the parsers answer bad
 * input with an empty result plus an error text. The tests share no state and can run in any
 * order.
 */
#include "platform/socketio/Backoff.h"
#include "platform/socketio/EnginePacket.h"
#include "platform/socketio/SocketPacket.h"
#include "platform/socketio/SocketTypes.h"

#include <boost/json/parse.hpp>

#include <cmath>

#include <gtest/gtest.h>

#include <string>

using namespace mivora::socketio;
using namespace std::chrono_literals;

namespace {

// Builds valid JSON of empty arrays, so nested(2) gives [[]]. The depth must not be negative,
// since the cast to size_t would turn it into a huge length.
std::string nested(int depth)
{
    return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
}

} // namespace

// The type is exactly one character and the rest is passed on untouched, so 2probe is a ping with
// the data "probe".
TEST(EnginePacketTest, splitsTypeAndData)
{
    struct Case
    {
        std::string frame;
        EnginePacketType type;
        std::string data;
    } cases[] = {
        {"0{\"sid\":\"x\"}", EnginePacketType::open, "{\"sid\":\"x\"}"},
        {"1", EnginePacketType::close, ""},
        {"2", EnginePacketType::ping, ""},
        {"2probe", EnginePacketType::ping, "probe"},
        {"3", EnginePacketType::pong, ""},
        {"42[\"a\"]", EnginePacketType::message, "2[\"a\"]"},
        {"6", EnginePacketType::noop, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frame);
        const auto packet = EnginePacket::parse(c.frame);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->type, c.type);
        EXPECT_EQ(packet->data, c.data);
        // Encoding must give back the very same text, which shows that neither the type digit nor
        // the data is altered on the way.
        EXPECT_EQ(EnginePacket::encode(packet->type, packet->data), c.frame);
    }
    // The digit 7 lies just past the highest type accepted above, and " 2" shows that leading
    // blanks are not skipped. The empty frame must be refused before its first character is read.
    for (const std::string frame : {"", "7", "a", " 2", "-1"}) {
        QString error;
        EXPECT_FALSE(EnginePacket::parse(frame, &error)) << frame;
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(EnginePacketTest, readsTheHandshakeAndRejectsBadOnes)
{
    // The intervals arrive as plain millisecond counts and come out as chrono durations.
    const auto handshake = EngineHandshake::parse(
        R"({"sid":"lv_VI97HAXpY6yYWAAAC","upgrades":["x"],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})");
    ASSERT_TRUE(handshake);
    EXPECT_EQ(handshake->sid, QStringLiteral("lv_VI97HAXpY6yYWAAAC"));
    EXPECT_EQ(handshake->pingInterval, 25000ms);
    EXPECT_EQ(handshake->pingTimeout, 20000ms);
    EXPECT_EQ(handshake->maxPayload, 1000000);
    EXPECT_EQ(handshake->upgrades, QStringList {QStringLiteral("x")});

    // Most entries break one field and keep the others valid, so a refusal points to that field's
    // check. A day is 86400000 ms, which makes 86400001 the smallest whole number past the limit,
    // while 1e300 would not fit an integer at all.
    const char *bad[] = {
        "",
        "[]",
        "{",
        R"({"pingInterval":1,"pingTimeout":1})", // no sid
        R"({"sid":"","pingInterval":1,"pingTimeout":1})", // empty sid
        R"({"sid":5,"pingInterval":1,"pingTimeout":1})", // sid not text
        R"({"sid":"s","pingTimeout":1})", // no interval
        R"({"sid":"s","pingInterval":0,"pingTimeout":1})", // zero
        R"({"sid":"s","pingInterval":-5,"pingTimeout":1})", // negative
        R"({"sid":"s","pingInterval":"25000","pingTimeout":1})", // text
        R"({"sid":"s","pingInterval":1.5,"pingTimeout":1})", // fraction
        R"({"sid":"s","pingInterval":1e300,"pingTimeout":1})", // beyond a day
        R"({"sid":"s","pingInterval":86400001,"pingTimeout":1})", // beyond a day
        R"({"sid":"s","pingInterval":1,"pingTimeout":1,"maxPayload":0})",
        R"({"sid":"s","pingInterval":1,"pingTimeout":1,"maxPayload":"big"})",
    };
    for (const char *json : bad) {
        QString error;
        EXPECT_FALSE(EngineHandshake::parse(json, &error)) << json;
        EXPECT_FALSE(error.isEmpty()) << json;
    }
}

// The order inside a packet is type digit, attachment count with '-', namespace with ',', id, then
// JSON. Thus 62-/admin,456[...] is a binary ack with 2 attachments, namespace /admin and id 456.
TEST(SocketPacketTest, readsAndWritesEveryPacketForm)
{
    struct Case
    {
        std::string text;
        PacketType type;
        QString nsp;
        // Optional because 0 is a real id: 30[] is an ack for id 0, while 2["hello",1] has no id.
        std::optional<quint64> id;
        quint64 attachments;
        const char *data; // null: no payload
    } cases[] = {
        {"0", PacketType::connect, "/", {}, 0, nullptr},
        {"0{\"sid\":\"abc\"}", PacketType::connect, "/", {}, 0, "{\"sid\":\"abc\"}"},
        {"0/admin,{\"sid\":\"x\"}", PacketType::connect, "/admin", {}, 0, "{\"sid\":\"x\"}"},
        {"1", PacketType::disconnect, "/", {}, 0, nullptr},
        {"1/admin,", PacketType::disconnect, "/admin", {}, 0, nullptr},
        {"2[\"hello\",1]", PacketType::event, "/", {}, 0, "[\"hello\",1]"},
        {"212[\"hello\",{\"a\":[1,\"x\"]}]", PacketType::event, "/", 12, 0, "[\"hello\",{\"a\":[1,\"x\"]}]"},
        {"2/admin,456[\"project:delete\",123]", PacketType::event, "/admin", 456, 0,
            "[\"project:delete\",123]"},
        {"30[]", PacketType::ack, "/", 0, 0, "[]"},
        {"3/admin,456[\"ok\"]", PacketType::ack, "/admin", 456, 0, "[\"ok\"]"},
        {"4{\"message\":\"Not authorized\"}", PacketType::connectError, "/", {}, 0,
            "{\"message\":\"Not authorized\"}"},
        {"4/x,\"Invalid namespace\"", PacketType::connectError, "/x", {}, 0, "\"Invalid namespace\""},
        {"51-[\"hello\",{\"_placeholder\":true,\"num\":0}]", PacketType::binaryEvent, "/", {}, 1,
            "[\"hello\",{\"_placeholder\":true,\"num\":0}]"},
        {"62-/admin,456[{\"_placeholder\":true,\"num\":0}]", PacketType::binaryAck, "/admin", 456, 2,
            "[{\"_placeholder\":true,\"num\":0}]"},
        {"2[\"\xc3\xa9t\xc3\xa9 \\u2603\"]", PacketType::event, "/", {}, 0,
            "[\"\xc3\xa9t\xc3\xa9 \xe2\x98\x83\"]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        const auto packet = SocketPacket::parse(c.text, &error);
        ASSERT_TRUE(packet) << error.toStdString();
        EXPECT_EQ(packet->type, c.type);
        EXPECT_EQ(packet->nsp, c.nsp);
        EXPECT_EQ(packet->id, c.id);
        EXPECT_EQ(packet->attachments, c.attachments);
        if (c.data) {
            ASSERT_TRUE(packet->data);
            EXPECT_EQ(*packet->data, boost::json::parse(c.data));
        } else {
            // A missing payload must stay distinct from a JSON null, hence the check that there is
            // no value at all.
            EXPECT_FALSE(packet->data);
        }
        // Written back, it reads the same.
        EXPECT_EQ(SocketPacket::parse(packet->encode()), packet);
    }
    // Here the exact text counts. The loop above would also accept a different spelling that reads
    // back the same.
    EXPECT_EQ(SocketPacket::parse("2/admin,456[\"project:delete\",123]")->encode(),
        "2/admin,456[\"project:delete\",123]");
    // A number beyond double range reads as infinity, as in JavaScript, and is written as null.
    const auto huge = SocketPacket::parse("2[\"n\",1e400,{\"a\":[-1e400]}]");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->encode(), "2[\"n\",null,{\"a\":[null]}]");
    // A fresh packet with just its data set is written as an event in the default namespace
    // without an id, hence the bare 2 in front.
    SocketPacket nan;
    nan.data = boost::json::array {"n", std::nan("")};
    EXPECT_EQ(nan.encode(), "2[\"n\",null]");
    EXPECT_EQ(SocketPacket::parse("2[\"hello\",1]")->eventName(), QStringLiteral("hello"));
}

TEST(SocketPacketTest, malformedPacketsAreRejectedWithAReason)
{
    // The event's own array adds a level, so this is 601 deep and the accepted case at the end
    // 501. The limit lies somewhere between the two.
    const std::string tooDeep = "2[\"a\"," + nested(600) + "]";
    // Sixteen nines are 9999999999999999, above 2^53 = 9007199254740992, from where a double can
    // no longer hold every whole number.
    const std::string longId = "2" + std::string(16, '9') + "[\"a\"]";
    const std::string cases[] = {
        "", // empty
        "7[\"a\"]", // unknown type
        "x", // not a type digit
        "2", // event without payload
        "2{}", // event payload not an array
        "2[]", // event without a name
        "2[1]", // name not text
        "2[\"a\"", // cut-off JSON
        "2[\"a\",]", // trailing comma
        "2[\"a\"]//c", // comment
        "2[\"a\"] x", // trailing garbage
        "2[\"\xff\"]", // invalid UTF-8
        "2[\"a\",NaN]", // not JSON
        tooDeep, // nesting beyond the limit
        longId, // id beyond 2^53
        "3[]", // ack without id
        "31{}", // ack payload not an array
        "31", // ack without payload
        "1{}", // disconnect with payload
        "01{}", // connect with an id
        "0[]", // connect payload not an object
        "4", // connect error without payload
        "4[1]", // connect error payload an array
        "41\"x\"", // connect error with an id
        "5[\"a\"]", // binary without attachment count
        "51[\"a\"]", // count without '-'
        "5-[\"a\"]", // '-' without count
        "5" + std::string(16, '1') + "-[\"a\"]", // count too long
    };
    // Every refusal must also come with a reason. The text is printed on failure because the cases
    // have no names.
    for (const std::string &text : cases) {
        QString error;
        EXPECT_FALSE(SocketPacket::parse(text, &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    // Just inside the nesting limit.
    EXPECT_TRUE(SocketPacket::parse("2[\"a\"," + nested(500) + "]"));
}

// JSON escapes may name half of a surrogate pair, which has no UTF-8 form. Such a half becomes
// U+FFFD and the rest of the string is kept, instead of the whole packet being refused.
TEST(SocketPacketTest, loneSurrogateEscapesReadAsTheReplacementCharacter)
{
    const std::string fffd = "\xef\xbf\xbd";
    const std::string grin = "\xf0\x9f\x98\x80"; // U+1F600, "\ud83d\ude00"
    const struct
    {
        std::string json;
        std::string text;
    } cases[] = {
        {R"("\ud83d")", fffd},
        {R"("cut \uD83D")", "cut " + fffd},
        {R"("\ude00x")", fffd + "x"},
        {R"("\ud83d\u0041")", fffd + "A"},
        {R"("\ude00\ud83d")", fffd + fffd},
        {R"("\ud83d\ud83d\ude00")", fffd + grin},
        {R"("\ud83d\ude00")", grin},
        {R"("\\ud83d")", "\\ud83d"}, // an escaped backslash, then plain text
        {R"("\\\ud83d")", "\\" + fffd},
        {R"("\ud83d\\ude00")", fffd + "\\ude00"},
    };
    for (const auto &c : cases) {
        // The string goes in as the second array element, after the event name "e", so it is read
        // back at index 1.
        const auto packet = SocketPacket::parse("2[\"e\"," + c.json + "]");
        ASSERT_TRUE(packet) << c.json;
        EXPECT_EQ(packet->data->as_array().at(1), boost::json::value(c.text)) << c.json;
    }
    // Anything else that is not JSON is still refused.
    for (const std::string text : {"2[\"e\",\"\xed\xa0\xbd\"]", // a surrogate in raw UTF-8
             "2[\"e\",\"\\ud83\"]", "2[\"e\",\"\\ud83d\\u\"]", "2[\"e\",\\ud83d]"})
        EXPECT_FALSE(SocketPacket::parse(text)) << text;
}

// The wait is base * 2^attempt, cut at the maximum: with 1000 ms, attempt 2 gives 4000 ms and
// attempt 3 would give 8000 ms but stops at 5000 ms. Negative attempts count as 0, and huge ones
// must end at the cap without overflowing.
TEST(BackoffTest, doublesUpToTheCapWithBoundedJitterAndNoOverflow)
{
    struct Case
    {
        int attempt;
        std::chrono::milliseconds base, max;
        // Jitter is the share of the delay it may move either way, and random picks the place in
        // that range from 0 to 1. For 2000 ms and jitter 0.5 the range is 1000 to 3000 ms. A
        // random value that is not a number acts like the middle, 0.5.
        double jitter, random;
        std::chrono::milliseconds expected;
    } cases[] = {
        {0, 1000ms, 5000ms, 0, 0.3, 1000ms},
        {1, 1000ms, 5000ms, 0, 0.3, 2000ms},
        {2, 1000ms, 5000ms, 0, 0.3, 4000ms},
        {3, 1000ms, 5000ms, 0, 0.3, 5000ms},
        {-4, 1000ms, 5000ms, 0, 0.3, 1000ms},
        {1000000, 1000ms, 5000ms, 0, 0.3, 5000ms},
        {std::numeric_limits<int>::max(), 1000ms, std::chrono::milliseconds::max(), 0, 0.3,
            std::chrono::milliseconds::max()},
        {0, 9000ms, 5000ms, 0, 0.3, 5000ms}, // base above the cap
        {1, 1000ms, 5000ms, 0.5, 0.0, 1000ms}, // lowest spread
        {1, 1000ms, 5000ms, 0.5, 1.0, 3000ms}, // highest spread
        {1, 1000ms, 5000ms, 0.5, 0.5, 2000ms}, // middle
        {5, 1000ms, 5000ms, 0.5, 1.0, 5000ms}, // spread never beyond the cap
        {1, 1000ms, 5000ms, 7.0, 0.0, 0ms}, // spread over 1 counts as 1
        {1, 1000ms, 5000ms, 0.5, std::nan(""), 2000ms},
        {1, -5ms, 5000ms, 0.5, 0.9, 0ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attempt);
        EXPECT_EQ(Backoff::delay(c.attempt, c.base, c.max, c.jitter, c.random), c.expected);
    }
}

TEST(SocketTypesTest, names)
{
    // Each name must convert back to its own status, so two statuses sharing a name would fail
    // here.
    for (SocketStatus status : {SocketStatus::notConnected, SocketStatus::disconnected,
             SocketStatus::connecting, SocketStatus::connected})
        EXPECT_EQ(socketStatusFromString(toString(status)), status);
    EXPECT_FALSE(socketStatusFromString(QStringLiteral("open")));
    EXPECT_EQ(toString(ClientEvent::reconnectAttempt), QStringLiteral("reconnectAttempt"));
}

TEST(SocketPacketTest, decimalsReadWithCorrectRounding)
{
    // A 17-digit decimal that a fast, inexact reading gets wrong in the last place.
    const auto packet = SocketPacket::parse("2[\"n\",76.719194496731303,-2.5e-300]");
    ASSERT_TRUE(packet);
    // Compared for exact equality on purpose: a tolerance would hide an error in the last binary
    // place.
    EXPECT_EQ(packet->data->as_array()[1].as_double(), 76.719194496731303);
    EXPECT_EQ(packet->data->as_array()[2].as_double(), -2.5e-300);
}
