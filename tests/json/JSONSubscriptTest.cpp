/*
 * Checks how a JSON value is walked: reads by key, index or path, stores by path, and iteration. A
 * failed lookup gives a null value that carries an error code, and a path reports the first step
 * that failed. A store that finds no place leaves the target as it was. Iteration works through
 * Index positions that belong to an array or a dictionary, and scalars give an empty range.
 */
#include "JSONTestSupport.h"
#include "json/JSON.h"

#include <gtest/gtest.h>

#include <set>

using namespace mivora;

namespace {

// Reduces an error to its code, with nullopt for success, so that one comparison in a table serves
// both outcomes.
std::optional<JSONError::Code> codeOf(const JSON &value)
{
    const std::optional<JSONError> error = value.error();
    return error ? std::optional(error->code()) : std::nullopt;
}

} // namespace

TEST(JSONSubscript, pathLookups)
{
    const JSON v = parse(R"({"a":[10,20]})");
    struct Case
    {
        QList<JSONKey> path;
        std::optional<qint64> number;
        std::optional<JSONError::Code> error;
    };
    // The path "a", 5, "x", 0 fails at 5 and reports that, not the steps after it. An index of -1
    // is out of bounds and doesn't count from the end. In the last row the second 0 is applied to
    // the number 10, hence wrongType.
    const Case cases[] = {
        {{"a", 1}, 20, std::nullopt},
        {{"a", 2}, std::nullopt, JSONError::indexOutOfBounds},
        {{"a", -1}, std::nullopt, JSONError::indexOutOfBounds},
        {{"b", 0}, std::nullopt, JSONError::notExist},
        {{0}, std::nullopt, JSONError::wrongType},
        {{"a", "x"}, std::nullopt, JSONError::wrongType},
        {{"a", 5, "x", 0}, std::nullopt, JSONError::indexOutOfBounds},
        {{"a", 0, 0}, std::nullopt, JSONError::wrongType},
    };
    for (const Case &c : cases) {
        const JSON result = v[c.path];
        EXPECT_EQ(codeOf(result), c.error) << c.path.size();
        if (c.number) {
            EXPECT_EQ(result.int_(), c.number);
        } else {
            EXPECT_EQ(result.type(), JSON::Type::null);
        }
    }
    EXPECT_EQ(v[QList<JSONKey>()], v);
    EXPECT_EQ(v["a"][1].intValue(), 20);
    EXPECT_EQ(v[QStringLiteral("a")][0].intValue(), 10);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((v[{"a", 0}].intValue()), 10);
    EXPECT_EQ(v[JSONKey("a")].count(), 2);
}

TEST(JSONSubscript, unicodeKeys)
{
    const JSON v = parse(R"({"ключ":1,"😀":2})");
    EXPECT_EQ(v[QStringLiteral("ключ")].intValue(), 1);
    EXPECT_EQ(v[QStringLiteral("😀")].intValue(), 2);
    EXPECT_EQ(v["ключ"].intValue(), 1);
    // A missing key of 300 characters, 600 bytes in UTF-8, must fail in the same way as a short
    // one.
    EXPECT_EQ(v[QString(300, u'é')].error()->code(), JSONError::notExist);
}

TEST(JSONSubscript, stores)
{
    struct Case
    {
        const char *name;
        QList<JSONKey> path;
        JSON value;
        const char *expected;
    };
    const char *base = R"({"a":[10,20]})";
    // Index 2 in an array of two is refused and not taken as an append. A missing parent such as
    // "b" isn't created, while a new key in an existing dictionary is. An empty path stores
    // nothing, although reading with one gives the whole value. The last row stores a failed
    // lookup as plain null.
    const Case cases[] = {
        {"index inside", {"a", 0}, JSON(5), R"({"a":[5,20]})"},
        {"index at end", {"a", 2}, JSON(5), base},
        {"negative index", {"a", -1}, JSON(5), base},
        {"new key", {"c"}, JSON(1), R"({"a":[10,20],"c":1})"},
        {"replace key", {"a"}, JSON("x"), R"({"a":"x"})"},
        {"missing container", {"b", "c"}, JSON(1), base},
        {"key on array", {"a", "k"}, JSON(1), base},
        {"empty path", {}, JSON(1), base},
        {"failed lookup becomes null", {"c"}, JSON(1)["nope"], R"({"a":[10,20],"c":null})"},
    };
    for (const Case &c : cases) {
        JSON v = parse(base);
        v.set(c.path, c.value);
        EXPECT_EQ(v, parse(c.expected)) << c.name;
        // A refused store must not mark the target itself as missing.
        EXPECT_TRUE(v.exists()) << c.name;
    }
}

TEST(JSONSubscript, storeOnScalarChangesNothing)
{
    JSON v(5);
    // A number isn't turned into a dictionary or an array to make room for the store.
    v.set("a", JSON(1));
    v.set(0, JSON(1));
    EXPECT_EQ(v, JSON(5));
}

TEST(JSONSubscript, storeOwnSubtree)
{
    JSON v = parse(R"({"a":{"b":1}})");
    v.set("c", v["a"]);
    // Source and target are the same value. "d" must get v as it was before this call, with "a"
    // and "c" but no "d" inside.
    v.set("d", v);
    EXPECT_EQ(v, parse(R"({"a":{"b":1},"c":{"b":1},"d":{"a":{"b":1},"c":{"b":1}}})"));
}

TEST(JSONSubscript, iteration)
{
    const JSON array = parse(R"(["x","y"])");
    QStringList keys;
    QStringList values;
    // An array yields its positions as text, so the keys are "0" and "1".
    for (const auto &[key, value] : array) {
        keys << key;
        values << value.stringValue();
    }
    EXPECT_EQ(keys, QStringList({"0", "1"}));
    EXPECT_EQ(values, QStringList({"x", "y"}));

    const JSON dictionary = parse(R"({"b":1,"a":2,"c":3})");
    // Collected without relying on the order of members; a multiset would also show a key visited
    // twice.
    std::multiset<QString> members;
    for (const auto &[key, value] : dictionary) {
        members.insert(key);
        EXPECT_EQ(dictionary[key], value);
    }
    EXPECT_EQ(members, (std::multiset<QString> {"a", "b", "c"}));

    for (const JSON &scalar : {JSON("x"), JSON(1), JSON(true), JSON(), JSON(QVariant(QUrl("u")))}) {
        EXPECT_EQ(scalar.count(), 0);
        EXPECT_TRUE(scalar.begin() == scalar.end());
        // Reading at the null position of a scalar gives a pair with an empty key.
        EXPECT_EQ(scalar[JSON::Index::null()].first, QString());
    }
}

TEST(JSONSubscript, indexOrder)
{
    using Index = JSON::Index;
    EXPECT_TRUE(Index::null() == Index::null());
    EXPECT_FALSE(Index::array(0) == Index::null());
    EXPECT_TRUE(Index::array(1) < Index::array(2));
    // Though 1 is smaller than 2, the positions belong to different kinds, so the numbers aren't
    // compared.
    EXPECT_FALSE(Index::array(1) < Index::dictionary(2));
    // Positions of different kinds are neither less nor greater.
    EXPECT_TRUE(Index::array(1) <= Index::dictionary(0));
    // Both <= and >= hold for this mixed pair although 1 and 0 differ, so passing both tests
    // doesn't prove two positions the same.
    EXPECT_TRUE(Index::array(1) >= Index::dictionary(0));
    EXPECT_FALSE(Index::null() < Index::null());
    const JSON value = parse("[1,2]");
    EXPECT_EQ(value.indexAfter(value.startIndex()), Index::array(1));
    // The end lies one past the last element: position 2 for two elements.
    EXPECT_EQ(value.endIndex(), Index::array(2));
}
