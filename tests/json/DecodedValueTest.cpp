/*
 * Checks that values decoded into JSON and boost::json members end up on the default heap, so that
 * they can be copied, changed and handed to other threads without touching the memory they were
 * parsed into. Storage is watched in two ways: onDefaultHeap compares memory resources, and
 * CountingArena counts the requests made while a tree is copied. The last test covers a separate
 * rule: a number is read as a 64-bit integer exactly or refused with an error.
 */
#include "json/Coding.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace mivora;
namespace bj = boost::json;

namespace {

// Pairs the library's type with a plain boost value so that one decode goes through both. The
// describe macro supplies the member names, which the JSON keys have to match.
struct Holder
{
    JSON payload;
    bj::value raw;
};
BOOST_DESCRIBE_STRUCT(Holder, (), (payload, raw))

bool onDefaultHeap(const bj::value &value)
{
    return value.storage().get() == bj::storage_ptr().get();
}

// An arena that counts what is taken from it.
class CountingArena : public bj::memory_resource
{
public:
    // Counts requests made to this resource, not the larger blocks that m_arena takes from its own
    // upstream.
    std::atomic<int> allocations {0};

private:
    void *do_allocate(std::size_t n, std::size_t align) override
    {
        ++allocations;
        return m_arena.allocate(n, align);
    }
    // Nothing is given back block by block: m_arena frees all its memory when it is destroyed.
    void do_deallocate(void *, std::size_t, std::size_t) override { }
    // Boost takes over storage on a move when the two resources are equal and copies otherwise, so
    // distinct arenas must compare unequal.
    bool do_is_equal(const bj::memory_resource &other) const noexcept override { return this == &other; }

    bj::monotonic_resource m_arena;
};

// Holds an array, objects and a long string at several depths, so that a container left in the
// arena below the root can show up too.
const char payloadText[]
    = R"({"a":[1,2,{"b":"text long enough to need its own allocation"}],"c":{"d":true}})";

} // namespace

TEST(DecodedValues, leaveNothingInTheDecodersArena)
{
    const QByteArray data = QByteArray(R"({"payload":)") + payloadText + R"(,"raw":)" + payloadText + "}";
    const Holder holder = JSONDecoder().decode<Holder>(data);
    EXPECT_TRUE(onDefaultHeap(holder.payload.object()));
    EXPECT_TRUE(onDefaultHeap(holder.payload["a"][2].object()));
    EXPECT_TRUE(onDefaultHeap(holder.raw));
    EXPECT_EQ(holder.payload, JSON(holder.raw));
    EXPECT_EQ(holder.payload["a"][2]["b"].string(), "text long enough to need its own allocation");
}

TEST(DecodedValues, copiesOutOfAnArenaTreeNeverGrowIt)
{
    // Not owned by the pointer: the arena outlives every value parsed into it.
    CountingArena counter;
    const bj::storage_ptr arena(&counter);
    const JSON tree(bj::parse(payloadText, arena));
    const int afterParse = counter.allocations;
    // Guards the final comparison: had the parse bypassed the arena, both counts would be zero and
    // the test would pass without proving anything.
    ASSERT_GT(afterParse, 0);

    for (int i = 0; i < 2000; ++i) {
        const bj::value raw = tree.rawValue();
        const std::optional<bj::object> object = tree.dictionaryObject();
        const std::optional<bj::array> array = tree["a"].arrayObject();
        const JSON copy(tree.object());
        JSON changed = tree;
        // The write goes two levels down, so changed needs its own "c" as well as its own root.
        // The last check of the test shows that tree still reads true there.
        changed.set({"c", "d"}, JSON(false));
        ASSERT_TRUE(onDefaultHeap(raw) && onDefaultHeap(copy.object()) && onDefaultHeap(changed.object()));
        ASSERT_TRUE(object && array && object->storage().get() == bj::storage_ptr().get());
        ASSERT_EQ(changed["c"]["d"].bool_(), false);
    }
    EXPECT_EQ(counter.allocations, afterParse);
    EXPECT_EQ(tree["c"]["d"].bool_(), true);
}

TEST(DecodedValues, copiesFromOneDecodeOnTwoThreads)
{
    const QByteArray data = QByteArray("[") + R"({"payload":)" + payloadText + R"(,"raw":1},)"
        + R"({"payload":)" + payloadText + R"(,"raw":2}])";
    // Both elements come from one decode. If they still shared an arena, which has no locking, the
    // two threads would use it at the same time.
    const QList<Holder> decoded = JSONDecoder().decode<QList<Holder>>(data);
    const JSON expected = JSON::parseJSON(QString::fromUtf8(payloadText));

    std::atomic<int> mismatches {0};
    auto work = [&](JSON own) {
        for (int i = 0; i < 2000; ++i) {
            const JSON copy(own.rawValue());
            JSON changed = own;
            changed.set("e", JSON(i));
            if (copy != expected || !own.dictionaryObject() || changed["e"].intValue() != i)
                ++mismatches;
        }
    };
    std::thread first(work, decoded[0].payload);
    std::thread second(work, decoded[1].payload);
    // The threads hold references to mismatches and expected, so both must end before the count is
    // read and these locals go away.
    first.join();
    second.join();
    EXPECT_EQ(mismatches, 0);
}

TEST(DecodedValues, integersReadExactlyOrNotAtAll)
{
    auto asInt64 = [](const char *text) { return JSONDecoder().decode<qint64>(QByteArray(text)); };
    auto asUInt64 = [](const char *text) { return JSONDecoder().decode<quint64>(QByteArray(text)); };
    EXPECT_EQ(asInt64("-9223372036854775808"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(asInt64("-9.223372036854775808e18"), std::numeric_limits<qint64>::min());
    // This is 2^53 + 1, which a double can't hold: a detour through double would give
    // 9007199254740992.
    EXPECT_EQ(asInt64("9007199254740993.0"), 9007199254740993LL);
    EXPECT_EQ(asInt64("9.007199254740993e15"), 9007199254740993LL);
    EXPECT_EQ(asInt64("-4.0"), -4);
    EXPECT_EQ(asUInt64("1.8446744073709551615e19"), std::numeric_limits<quint64>::max());
    // The third and fourth texts catch rounding before the check: as doubles they become -2^63 and
    // 9007199254740994, both whole and in range.
    const char *refusedAsInt64[] = {"-9223372036854775809", "9223372036854775808", "-9223372036854775808.5",
        "9007199254740993.5", "1e19", "0.5"};
    for (const char *text : refusedAsInt64) {
        try {
            asInt64(text);
            ADD_FAILURE() << text;
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted) << text;
        }
    }
    // The first two are 2^64, one past the maximum; -1.0 is whole but negative.
    for (const char *text : {"18446744073709551616", "1.8446744073709551616e19", "-1.0"})
        EXPECT_THROW(asUInt64(text), DecodingError) << text;
    // A number beyond the range of a double is no JSON.
    EXPECT_THROW(JSONDecoder().decode<double>(QByteArray("1E400")), DecodingError);
}
