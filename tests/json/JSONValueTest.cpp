/*
 * Checks how a JSON value is built, classified, changed and shared. Native values, QVariants,
 * Boost trees and text end up in a Boost.JSON tree behind the JSON type, which the tests inspect
 * through type(), exists(), the typed getters and object(). Strict parsing by fromData throws a
 * JSONError, while constructing from bytes turns the same bad input into null. Copies and children
 * share the tree until one of them is written.
 */
#include "JSONTestSupport.h"
#include "json/JSON.h"

#include <QDateTime>

#include <cmath>

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

using namespace mivora;

TEST(JSONValue, classifiesPayloads)
{
    struct Case
    {
        const char *name;
        JSON value;
        JSON::Type type;
    };
    // Booleans stay apart from numbers however they arrive: true is bool_, 1 is number. Bytes are
    // parsed as JSON text, with null for text that does not parse, and a variant holding a type
    // with no JSON form, such as a date or url, is unknown.
    const Case cases[] = {
        {"true", JSON(true), JSON::Type::bool_},
        {"int 1", JSON(1), JSON::Type::number},
        {"bool number", JSON(JSONNumber::fromBool(true)), JSON::Type::bool_},
        {"int number", JSON(JSONNumber::fromInt(1)), JSON::Type::number},
        {"double", JSON(1.5), JSON::Type::number},
        {"float", JSON(0.5f), JSON::Type::number},
        {"unsigned", JSON(quint64(18446744073709551615ULL)), JSON::Type::number},
        {"text", JSON("a"), JSON::Type::string},
        {"QString", JSON(QStringLiteral("ä")), JSON::Type::string},
        {"nullptr", JSON(nullptr), JSON::Type::null},
        {"default", JSON(), JSON::Type::null},
        {"empty optional", JSON(std::optional<int>()), JSON::Type::null},
        {"optional", JSON(std::optional<int>(3)), JSON::Type::number},
        {"list", JSON(QList<JSON> {1, "a", nullptr}), JSON::Type::array},
        {"map", JSON(QMap<QString, JSON> {{"a", 1}}), JSON::Type::dictionary},
        {"variant bool", JSON(QVariant(true)), JSON::Type::bool_},
        {"variant int", JSON(QVariant(7)), JSON::Type::number},
        {"variant list", JSON(QVariant(QVariantList {1, "x", QVariant()})), JSON::Type::array},
        {"variant map", JSON(QVariant(QVariantMap {{"k", 2.5}})), JSON::Type::dictionary},
        {"invalid variant", JSON(QVariant()), JSON::Type::null},
        {"variant data", JSON(QVariant(QByteArray("{\"a\":1}"))), JSON::Type::dictionary},
        {"date", JSON(QVariant(QDateTime::currentDateTime())), JSON::Type::unknown},
        {"url", JSON(QVariant(QUrl("https://x"))), JSON::Type::unknown},
        {"data object", JSON(QByteArray("{\"a\":1}")), JSON::Type::dictionary},
        {"bad data", JSON(QByteArray("{nope")), JSON::Type::null},
        {"parseJSON empty", JSON::parseJSON(QString()), JSON::Type::null},
        {"parseJSON array", JSON::parseJSON("[1]"), JSON::Type::array},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.value.type(), c.type) << c.name;
        // Null counts as existing; only unknown does not.
        EXPECT_EQ(c.value.exists(), c.type != JSON::Type::unknown) << c.name;
    }
}

TEST(JSONValue, wrappedJSONInsideCollectionsIsStoredPlain)
{
    const JSON inner(2);
    const JSON map(QMap<QString, JSON> {{"a", inner}});
    EXPECT_TRUE(map.object().as_object().at("a").is_int64());
    EXPECT_EQ(map["a"].intValue(), 2);
    const JSON list = JSON::fromArrayLiteral({1, "a", nullptr});
    EXPECT_EQ(list.count(), 3);
    EXPECT_TRUE(list[2].null_());
}

TEST(JSONValue, dictionaryLiteralKeepsLastDuplicate)
{
    const JSON value = JSON::fromDictionaryLiteral({{"k", 1}, {"k", 2}});
    EXPECT_EQ(value.count(), 1);
    EXPECT_EQ(value["k"].intValue(), 2);
}

TEST(JSONValue, reassigningChangesKindAndClearsError)
{
    // A key lookup on a number does not throw; it yields a value that does not exist. Assigning a
    // string then makes it an ordinary existing value.
    JSON value = JSON(5)["missing"];
    ASSERT_FALSE(value.exists());
    value.setStringValue("x");
    EXPECT_EQ(value.type(), JSON::Type::string);
    EXPECT_TRUE(value.exists());
}

TEST(JSONValue, errorCodesAndTexts)
{
    struct Case
    {
        int code;
        std::optional<JSONError::Code> expected;
        const char *text;
    };
    const Case cases[] = {
        {999, JSONError::unsupportedType, "It is an unsupported type."},
        {900, JSONError::indexOutOfBounds, "Array Index is out of bounds."},
        {902, JSONError::elementTooDeep,
            "Element too deep. Increase maxObjectDepth and make sure there is no reference loop."},
        {901, JSONError::wrongType, "Couldn't merge, because the JSONs differ in type on top level."},
        {500, JSONError::notExist, "Dictionary key does not exist."},
        {490, JSONError::invalidJSON, "JSON is invalid."},
        {0, std::nullopt, ""},
    };
    for (const Case &c : cases) {
        const std::optional<JSONError> error = JSONError::fromCode(c.code);
        ASSERT_EQ(error.has_value(), c.expected.has_value()) << c.code;
        // Code 0 maps to no error, so there is nothing to dereference below.
        if (!error)
            continue;
        EXPECT_EQ(error->code(), *c.expected);
        EXPECT_EQ(error->errorCode(), c.code);
        EXPECT_EQ(error->localizedDescription(), QString::fromUtf8(c.text));
        EXPECT_STREQ(error->what(), c.text);
        EXPECT_EQ(
            error->errorUserInfo().value("NSLocalizedDescription").toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(qHash(*error), qHash(JSONError(*c.expected)));
    }
    EXPECT_FALSE(JSONError::errorDomain().isEmpty());
    EXPECT_EQ(JSON::typeFromRawValue(4), JSON::Type::dictionary);
    EXPECT_FALSE(JSON::typeFromRawValue(7));
}

TEST(JSONValue, parseRefusesInvalidInput)
{
    const QByteArray nested512 = QByteArray(512, '[') + QByteArray(512, ']');
    const QByteArray nested513 = QByteArray(513, '[') + QByteArray(513, ']');
    EXPECT_EQ(JSON::fromData(nested512).type(), JSON::Type::array);

    // The last entry is a 1 followed by 400 zeros: a whole number is refused as well when no
    // double can hold it.
    const QByteArray invalid[] = {
        nested513,
        QByteArray("[\"\xff\"]"), // invalid UTF-8
        QByteArray("[\"\xc3\"]"), // truncated UTF-8 sequence
        QByteArray("{\"a\": [1, 2"), // truncated text
        QByteArray("{\"a\": 1} trailing"), // garbage after the value
        QByteArray(""),
        QByteArray("3"), // a fragment without fragmentsAllowed
        QByteArray("[1E400]"), // beyond the range of a double
        QByteArray("[-1e309]"),
        QByteArray("[1") + QByteArray(400, '0') + "]",
    };
    for (const QByteArray &data : invalid) {
        try {
            JSON::fromData(data);
            ADD_FAILURE() << data.left(40).constData();
        } catch (const JSONError &error) {
            EXPECT_EQ(error.code(), JSONError::invalidJSON);
            EXPECT_EQ(error.localizedDescription(), "JSON is invalid.");
        }
        // The constructor swallows the parse error: the result is a null that exists, so these two
        // checks cannot tell bad text from a real null.
        const JSON lenient(data);
        EXPECT_EQ(lenient.type(), JSON::Type::null);
        EXPECT_TRUE(lenient.exists());
    }
    // The parse helper allows fragments, so the bare 3 refused above is read here.
    EXPECT_EQ(parse("3").intValue(), 3);
    // Too small for a double is a zero of its sign, not an error.
    EXPECT_EQ(parse("1e-400").double_(), 0.0);
    // -0.0 compares equal to 0.0, so the sign has to be checked by its bit.
    EXPECT_TRUE(std::signbit(*parse("-1e-400").double_()));
}

TEST(JSONValue, numbersRoundTripExactly)
{
    // These sit at the edges of the number kinds: 2^53 + 1 is the first whole number a double
    // cannot hold, and 9223372036854775808 is one past the largest int64, so as an integer it
    // needs the unsigned form.
    const char *texts[] = {
        "[9007199254740993]", // 2^53 + 1
        "[-9223372036854775808]",
        "[9223372036854775807]",
        "[9223372036854775808]", // above the signed range
        "[18446744073709551615]",
        "[1.5,0.1,-2.5e-300,1e+300]",
    };
    for (const char *text : texts) {
        const JSON first = JSON::fromData(text);
        const JSON second = JSON::fromData(first.rawData());
        EXPECT_EQ(first, second) << text;
        EXPECT_EQ(second.rawData(), first.rawData()) << text;
    }
    const JSON big = JSON::fromData("[18446744073709551615, 9007199254740993]");
    EXPECT_EQ(big[0].uInt64Value(), 18446744073709551615ULL);
    EXPECT_EQ(big[1].int64Value(), 9007199254740993LL);
    EXPECT_EQ(big.rawData(), "[18446744073709551615,9007199254740993]");

    // Whole numbers written with a fraction or an exponent keep every digit.
    const JSON written = JSON::fromData(
        "[9007199254740993.0, 1.5e17, -9.223372036854775808e18, 1.8446744073709551615e19, 12345.000]");
    // A whole value comes back as an integer without fraction or exponent: 1.5e17 becomes
    // 150000000000000000 and 12345.000 becomes 12345. Going through a double would turn
    // 9007199254740993.0 into 9007199254740992.
    EXPECT_EQ(written.rawData(),
        "[9007199254740993,150000000000000000,-9223372036854775808,18446744073709551615,12345]");
    EXPECT_EQ(written[0].int64Value(), 9007199254740993LL);

    // Negative zero stays a double.
    const JSON zero = JSON::fromData("[-0.0]");
    // An integer has no negative zero, so turning this into 0 would lose the sign.
    EXPECT_EQ(zero.rawData(), "[-0.0]");
    EXPECT_TRUE(std::signbit(*JSON::fromData(zero.rawData())[0].double_()));
    EXPECT_EQ(zero[0].number()->kind(), JSONNumber::Kind::Double);
}

TEST(JSONValue, copiesShareThePayloadUntilWritten)
{
    JSON original = parse(R"({"a":{"b":[1,2,3]}})");
    const JSON copy = original;
    JSON child = original["a"]["b"];
    // Comparing addresses, not contents, shows that the subscripts handed out the same node
    // without copying it.
    EXPECT_EQ(&child.object(), &original.object().as_object().at("a").as_object().at("b"));

    // Writing through the child gives it its own data first, so the original still reads 1 at that
    // place.
    child.set(0, JSON(10));
    EXPECT_EQ(child[0].intValue(), 10);
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((original[{"a", "b", 0}].intValue()), 1);

    // A write through a path changes original alone: copy and child both keep the 2 it had at
    // index 1.
    original.set({"a", "b", 1}, JSON(20));
    EXPECT_EQ((original[{"a", "b", 1}].intValue()), 20);
    EXPECT_EQ((copy[{"a", "b", 1}].intValue()), 2);
    EXPECT_EQ(child[1].intValue(), 2);
}

TEST(JSONValue, movesBoostValueWithoutCopy)
{
    boost::json::value tree = boost::json::parse(R"({"items":[1,2,3]})");
    // The address is taken before the move. A constructor that copied the tree would put the array
    // elsewhere and the comparison would fail.
    const boost::json::array *items = &tree.as_object().at("items").as_array();
    const JSON json(std::move(tree));
    EXPECT_EQ(&json["items"].object().as_array(), items);
}
