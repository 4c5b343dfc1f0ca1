// A mutation fuzzer for the packet parsers: seed frames are mutated at random
// and fed to the Engine.IO and Socket.IO parsers for a few seconds
// (MIVORA_FUZZ_SECONDS). Built with AddressSanitizer and UBSan (see
// tests/CMakeLists.txt), so memory faults abort the run. What parses must also
// survive a write-and-read round trip unchanged.
#include "platform/socketio/EnginePacket.h"
#include "platform/socketio/SocketPacket.h"

#include <boost/json/value.hpp>

#include <gtest/gtest.h>

#include <cmath>

#include <chrono>
#include <random>
#include <string>
#include <vector>

using namespace mivora::socketio;

namespace {

const std::vector<std::string> &seeds()
{
    static const std::vector<std::string> list {
        R"(0{"sid":"lv_VI97HAXpY6yYWAAAC","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})",
        "2",
        "2probe",
        "3",
        "1",
        "6",
        "40",
        R"(40{"sid":"abc"})",
        R"(40/admin,{"sid":"x"})",
        "41",
        "41/admin,",
        R"(42["hello",1])",
        R"(4212["hello",{"a":[1,"x",null,true,1.5e3]}])",
        R"(42/admin,456["project:delete",123])",
        "430[]",
        R"(43/admin,456["ok"])",
        R"(44{"message":"Not authorized"})",
        R"(44/x,"Invalid namespace")",
        R"(451-["hello",{"_placeholder":true,"num":0}])",
        R"(462-/admin,456[{"_placeholder":true,"num":0}])",
        "42[\"\xc3\xa9t\xc3\xa9 \\u2603 \\ud83d\\ude00\"]",
        // A double whose shortest text is a whole number beyond 2^53.
        "43030[666666666666666666.666]",
    };
    return list;
}

const char kTokens[] = "[]{}\",:0123456789/-\\.eE+tfn \x00\xff\xc3\xa9";

class Mutator
{
public:
    explicit Mutator(std::uint64_t seed)
        : m_random(seed)
    { }

    std::string next()
    {
        std::string text = pick(seeds());
        const int rounds = 1 + below(8);
        for (int i = 0; i < rounds; ++i)
            mutate(text);
        return text;
    }

private:
    void mutate(std::string &text)
    {
        const std::size_t size = text.size();
        switch (below(9)) {
        case 0: // flip a bit
            if (size)
                text[at(size)] ^= char(1 << below(8));
            break;
        case 1: // a random byte
            if (size)
                text[at(size)] = char(below(256));
            break;
        case 2: // insert a token character
            text.insert(text.begin() + std::ptrdiff_t(at(size + 1)), kTokens[at(sizeof(kTokens) - 1)]);
            break;
        case 3: // delete a range
            if (size) {
                const std::size_t from = at(size);
                text.erase(from, 1 + at(std::min<std::size_t>(8, size - from)));
            }
            break;
        case 4: // duplicate a range
            if (size) {
                const std::size_t from = at(size);
                const std::string piece = text.substr(from, 1 + at(16));
                text.insert(at(size + 1), piece);
            }
            break;
        case 5: // splice with another seed
        {
            const std::string &other = pick(seeds());
            text = text.substr(0, at(size + 1)) + other.substr(at(other.size() + 1));
            break;
        }
        case 6: // deep nesting
        {
            const int depth = 1 + below(700);
            text.insert(at(size + 1), std::string(std::size_t(depth), below(2) ? '[' : '{'));
            break;
        }
        case 7: // a long run of digits (ids, counts, numbers)
            text.insert(at(size + 1), std::string(1 + at(24), char('0' + below(10))));
            break;
        case 8: // truncate
            text.resize(at(size + 1));
            break;
        }
    }

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    std::size_t at(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }
    const std::string &pick(const std::vector<std::string> &list) { return list[at(list.size())]; }

    std::mt19937_64 m_random;
};

// Structural equality; doubles within a relative 1e-15, as Boost.JSON 1.81
// reads long decimals to within one unit in the last place, not exactly.
// (The events emitted carry what the caller built; only a relayed number
// with 17 significant digits can move by that last unit.)
bool sameJson(const boost::json::value &a, const boost::json::value &b)
{
    // Infinity (a peer's 1e400) is written as null.
    if (a.is_double() && !std::isfinite(a.get_double()))
        return b.is_null();
    // A double's shortest text can denote a whole number beyond 2^53, which reads
    // back exactly as an integer: compare such numbers by value.
    if (a.is_number() && b.is_number() && (a.is_double() || b.is_double())) {
        const double x = a.to_number<double>(), y = b.to_number<double>();
        return x == y || std::abs(x - y) <= 1e-15 * std::max(std::abs(x), std::abs(y));
    }
    if (a.kind() != b.kind())
        return false;
    if (a.is_array()) {
        const auto &x = a.get_array(), &y = b.get_array();
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (!sameJson(x[i], y[i]))
                return false;
        }
        return true;
    }
    if (a.is_object()) {
        const auto &x = a.get_object(), &y = b.get_object();
        if (x.size() != y.size())
            return false;
        for (const auto &item : x) {
            const boost::json::value *other = y.if_contains(item.key());
            if (!other || !sameJson(item.value(), *other))
                return false;
        }
        return true;
    }
    return a == b;
}

bool samePacket(const SocketPacket &a, const SocketPacket &b)
{
    return a.type == b.type && a.nsp == b.nsp && a.id == b.id && a.attachments == b.attachments
        && a.data.has_value() == b.data.has_value() && (!a.data || sameJson(*a.data, *b.data));
}

// Runs one frame through everything a received frame goes through.
void exercise(const std::string &frame)
{
    const std::optional<EnginePacket> engine = EnginePacket::parse(frame);
    if (engine && engine->type == EnginePacketType::open)
        (void)EngineHandshake::parse(engine->data);
    if (!engine || engine->type != EnginePacketType::message)
        return;
    QString error;
    const std::optional<SocketPacket> packet = SocketPacket::parse(engine->data, &error);
    if (!packet) {
        ASSERT_FALSE(error.isEmpty());
        return;
    }
    (void)packet->eventName();
    const std::string written = packet->encode();
    const std::optional<SocketPacket> again = SocketPacket::parse(written);
    ASSERT_TRUE(again) << "written form does not parse: " << written;
    ASSERT_TRUE(samePacket(*packet, *again)) << "round trip changed the packet: " << written;
}

} // namespace

TEST(PacketFuzzTest, mutatedFramesNeverCrashAndRoundTrip)
{
    const double seconds = qEnvironmentVariableIsSet("MIVORA_FUZZ_SECONDS")
        ? qEnvironmentVariable("MIVORA_FUZZ_SECONDS").toDouble()
        : 3.0;
    const std::uint64_t seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    Mutator mutator(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::size_t runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 256; ++i, ++runs) {
            const std::string frame = mutator.next();
            exercise(frame);
            if (::testing::Test::HasFatalFailure()) {
                ADD_FAILURE() << "input (" << frame.size() << " bytes): " << ::testing::PrintToString(frame);
                return;
            }
        }
    }
    for (const std::string &frame : seeds())
        exercise(frame);
    RecordProperty("runs", int(runs));
    std::printf(
        "fuzz: %zu frames in %.1f s (seed %llu)\n", runs, seconds, static_cast<unsigned long long>(seed));
    EXPECT_GT(runs, 1000u);
}
