/*
 * Pins down how a JSON value is read as Qt and C++ types and how writing changes its kind.
 * Optional accessors give nothing when the kind doesn't fit, while the forms ending in Value
 * convert or fall back to zero, false or something empty. Tables put both answers for one value
 * side by side. Further tests cover integer widths, setters, collections, URLs and the difference
 * between null and a value that doesn't exist.
 */
#include "JSONTestSupport.h"
#include "json/JSON.h"

#include <gtest/gtest.h>

using namespace mivora;

TEST(JSONAccessor, boolValueWordTest)
{
    // The whole text has to match a word, in either case: a leading space makes " yes" false. "1"
    // counts as a word, while "1.0" and "2" don't, although the number 2 is true.
    const std::pair<const char *, bool> words[] = {
        {"true", true},
        {"TRUE", true},
        {"Yes", true},
        {"YES", true},
        {"y", true},
        {"T", true},
        {"1", true},
        {"no", false},
        {"0", false},
        {"on", false},
        {"2", false},
        {"1.0", false},
        {"", false},
        {" yes", false},
        {" true", false},
        {"false", false},
    };
    for (const auto &[word, expected] : words) {
        const JSON value(word);
        EXPECT_EQ(value.boolValue(), expected) << word;
        // The strict form never converts text, even when it spells true.
        EXPECT_FALSE(value.bool_()) << word;
    }
    // Numbers are true when they aren't zero. 0.5 shows that the fraction isn't cut off before the
    // test.
    EXPECT_FALSE(JSON(0).boolValue());
    EXPECT_TRUE(JSON(2).boolValue());
    EXPECT_TRUE(JSON(0.5).boolValue());
    for (const JSON &other : {JSON(), parse("[1]"), parse(R"({"a":1})")})
        EXPECT_FALSE(other.boolValue());
}

TEST(JSONAccessor, optionalAndLenientForms)
{
    // Expected answers of three accessor pairs, the strict form first and the lenient one second.
    struct Case
    {
        const char *name;
        JSON value;
        std::optional<QString> string;
        QString stringValue;
        std::optional<qint64> int_;
        qint64 intValue;
        std::optional<double> double_;
        double doubleValue;
    };
    // Reading the rows: 1.5 loses its fraction as an integer and gives 1, even in the strict form.
    // The text 42 has no int_ but an intValue of 42. Bools pass as the numbers 1 and 0, yet have
    // no strict string.
    const Case cases[] = {
        {"number 5", JSON(5), std::nullopt, "5", 5, 5, 5.0, 5.0},
        {"number 1.5", JSON(1.5), std::nullopt, "1.5", 1, 1, 1.5, 1.5},
        {"number 1.0", JSON(1.0), std::nullopt, "1", 1, 1, 1.0, 1.0},
        {"text 42", JSON("42"), "42", "42", std::nullopt, 42, std::nullopt, 42.0},
        {"text 12.5", JSON("12.5"), "12.5", "12.5", std::nullopt, 12, std::nullopt, 12.5},
        {"text abc", JSON("abc"), "abc", "abc", std::nullopt, 0, std::nullopt, 0.0},
        {"empty text", JSON(""), "", "", std::nullopt, 0, std::nullopt, 0.0},
        {"true", JSON(true), std::nullopt, "true", 1, 1, 1.0, 1.0},
        {"false", JSON(false), std::nullopt, "false", 0, 0, 0.0, 0.0},
        {"null", JSON(), std::nullopt, "", std::nullopt, 0, std::nullopt, 0.0},
        {"array", parse("[1]"), std::nullopt, "", std::nullopt, 0, std::nullopt, 0.0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.value.string(), c.string) << c.name;
        EXPECT_EQ(c.value.stringValue(), c.stringValue) << c.name;
        EXPECT_EQ(c.value.int_(), c.int_) << c.name;
        EXPECT_EQ(c.value.intValue(), c.intValue) << c.name;
        EXPECT_EQ(c.value.double_(), c.double_) << c.name;
        EXPECT_EQ(c.value.doubleValue(), c.doubleValue) << c.name;
    }
}

TEST(JSONAccessor, numbers)
{
    // number() turns true into a plain Int, so wrapping it again gives a number and not a bool. A
    // JSONNumber made by fromBool does become a bool, as the setters test shows.
    const std::optional<JSONNumber> fromTrue = JSON(true).number();
    ASSERT_TRUE(fromTrue);
    EXPECT_EQ(fromTrue->kind(), JSONNumber::Kind::Int);
    EXPECT_EQ(JSON(*fromTrue).type(), JSON::Type::number);

    EXPECT_EQ(JSON(parse("[]")).numberValue().kind(), JSONNumber::Kind::Double);
    EXPECT_EQ(JSON("12.5").numberValue().doubleValue(), 12.5);
    EXPECT_EQ(JSON("abc").numberValue().int64Value(), 0);
    // Text is read for a number at its start: the spaces are skipped, -7e2 gives -700 and the rest
    // is dropped.
    EXPECT_EQ(JSON("  -7e2xyz").numberValue().int64Value(), -700);
    // This is 2^64 - 1, which a double would round up to 2^64, so the text must be read as an
    // integer.
    EXPECT_EQ(JSON("18446744073709551615").numberValue().uInt64Value(), 18446744073709551615ULL);
    EXPECT_FALSE(parse(R"({"a":1})").uInt());
    EXPECT_EQ(JSON(false).double_(), 0.0);

    // Narrow reads wrap, wide reads are exact.
    const JSON big(quint64(18446744073709551615ULL));
    EXPECT_EQ(big.uInt64Value(), 18446744073709551615ULL);
    EXPECT_EQ(big.uInt8Value(), 255);
    // Narrowing keeps the low bits: 300 is 256 + 44, which leaves 44. In the same way -1 becomes
    // 65535 in 16 bits.
    EXPECT_EQ(JSON(300).int8Value(), qint8(44));
    EXPECT_EQ(JSON(-1).uInt16Value(), 65535);
    // A double out of range stops at the limit instead of wrapping as the integers above do.
    EXPECT_EQ(JSON(1e300).int64Value(), std::numeric_limits<qint64>::max());
    EXPECT_FLOAT_EQ(JSON(0.1f).floatValue(), 0.1f);
    // Widened to a double, 0.1f is about 0.100000001, so the text has to follow the precision of
    // the float.
    EXPECT_EQ(JSON(0.1f).stringValue(), "0.1");
}

TEST(JSONAccessor, setters)
{
    JSON value("x");
    value.setInt8(1);
    EXPECT_EQ(value.type(), JSON::Type::number);
    value.setBool(true);
    EXPECT_EQ(value.type(), JSON::Type::bool_);
    value.setString(std::nullopt);
    EXPECT_EQ(value.type(), JSON::Type::null);
    // A null QString is still stored as text, unlike the nullopt above, which gives JSON null.
    value.setStringValue(QString());
    EXPECT_EQ(value.type(), JSON::Type::string);
    value.setNumber(JSONNumber::fromBool(true));
    EXPECT_EQ(value.type(), JSON::Type::bool_);
    value.setNumberValue(JSONNumber::fromUInt(7));
    EXPECT_EQ(value.uInt8(), 7);
    value.setNull();
    EXPECT_TRUE(value.null_());
    value.setArrayObject(boost::json::array {1, 2});
    EXPECT_EQ(value.arrayObject()->size(), 2u);
    value.setDictionaryObject(std::nullopt);
    EXPECT_EQ(value.type(), JSON::Type::null);
    value.setDictionaryObject(boost::json::object {{"k", 1}});
    EXPECT_EQ(value["k"].intValue(), 1);
    value.setUInt64Value(18446744073709551615ULL);
    EXPECT_EQ(value.uInt64(), 18446744073709551615ULL);
    value.setDouble(std::nullopt);
    EXPECT_EQ(value.type(), JSON::Type::null);

    // In-place changes read through the same accessor and write back.
    JSON text("yes");
    // The lenient read takes "yes" as true, and writing back its opposite leaves a bool where the
    // text was.
    text.setBoolValue(!text.boolValue());
    EXPECT_EQ(text.bool_(), false);
    JSON other("text");
    // int_ finds no number in the text, and writing back nothing gives null. Such a round trip
    // through an optional accessor loses the old value.
    other.setInt(other.int_());
    EXPECT_EQ(other.type(), JSON::Type::null);

    JSON missing = parse(R"({"a":1})")["b"];
    EXPECT_FALSE(missing.exists());
    // Storing a value, even 0, ends the missing state left by the failed lookup.
    missing.setIntValue(0);
    EXPECT_TRUE(missing.exists());
}

TEST(JSONAccessor, collections)
{
    // An empty array gives an empty list, which differs from the missing result for a dictionary
    // below.
    EXPECT_EQ(parse("[]").array(), QList<JSON>());
    EXPECT_FALSE(parse(R"({"a":1})").array());
    EXPECT_TRUE(parse(R"({"a":1})").arrayValue().isEmpty());
    EXPECT_TRUE(JSON("x").dictionaryValue().isEmpty());
    const QMap<QString, JSON> members = parse(R"({"a":1,"b":[true]})").dictionaryValue();
    // QMap keeps its keys sorted, so their order is certain here.
    EXPECT_EQ(members.keys(), QStringList({"a", "b"}));
    EXPECT_EQ(members["b"][0].bool_(), true);
    const JSON fromValues(QList<JSON> {JSON(1), JSON("a")});
    EXPECT_TRUE(fromValues.arrayObject()->at(1).is_string());
}

TEST(JSONAccessor, urls)
{
    struct Case
    {
        JSON value;
        std::optional<QString> url;
    };
    // Text without escapes gets encoded, so the space becomes %20, the lone percent sign %25 and
    // "#" turns into %23 instead of starting a fragment. Text already escaped is kept as it is. An
    // escape together with a raw space gives no URL.
    const Case cases[] = {
        {JSON("https://example.com/a b"), "https://example.com/a%20b"},
        {JSON("https://example.com/a%20b"), "https://example.com/a%20b"},
        {JSON("https://example.com/100%"), "https://example.com/100%25"},
        {JSON("https://example.com/ä?q=1#frag"), "https://example.com/%C3%A4?q=1%23frag"},
        {JSON("https://example.com/a%20b c"), std::nullopt},
        {JSON(""), std::nullopt},
        {JSON(5), std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> url = c.value.url();
        // Has to stop the test on a mismatch, as c.url is dereferenced below whenever url has a
        // value.
        ASSERT_EQ(url.has_value(), c.url.has_value()) << c.value.stringValue().toStdString();
        if (url) {
            // The default form of toString may show %20 as a space, which would hide the
            // difference under test.
            EXPECT_EQ(url->toString(QUrl::FullyEncoded), *c.url);
        }
    }
    JSON value;
    value.setUrl(QUrl("https://example.com/a b"));
    EXPECT_EQ(value.string(), "https://example.com/a%20b");
    EXPECT_EQ(value.url(), QUrl("https://example.com/a%20b"));
}

TEST(JSONAccessor, existence)
{
    EXPECT_TRUE(JSON(1).exists());
    // A QVariant holding a QUrl has no JSON counterpart here. The result neither exists nor counts
    // as null, so the two checks can't stand in for each other.
    EXPECT_FALSE(JSON(QVariant(QUrl("x"))).exists());
    EXPECT_FALSE(JSON(QVariant(QUrl("x"))).null_());
    EXPECT_TRUE(JSON().null_());
}
