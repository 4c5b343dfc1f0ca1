/*
 * Checks how values of any type are encoded, decoded, compared, hashed and described, and how
 * described structs are turned into maps and text. Most checks send a value or a JSON text through
 * one of two small helpers and compare the outcome with an exact string or type. Keys are sorted
 * on encoding, so whole outputs can be compared byte by byte. The three wrappers share their input
 * forms but not their rules of equality, which is why each is checked on its own. The reflection
 * tests use small structs whose fields are declared out of alphabetical order, so that declared
 * and sorted order can be told apart.
 */
#include "SampleRecords.h"

#include "json/AnyCodable.h"
#include "json/EncodableConveniences.h"
#include "json/Reflection.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace mivora;

namespace {

template<class T> QByteArray encodeSorted(const T &value)
{
    JSONEncoder encoder;
    encoder.outputFormatting = JSONEncoder::OutputFormat::sortedKeys;
    return encoder.encode(value);
}

// The result type can't be deduced from the argument, so callers name it. A text that doesn't
// decode throws and so fails the test.
template<class T> T decodeAnyText(const char *text)
{
    return JSONDecoder().decode<T>(QByteArray(text));
}

struct Base : ReflectedStringConvertible
{
    qlonglong id = 0;
};
// Reflection sees the bases and members listed here and nothing else: a field added to the struct
// must be added to this list too.
BOOST_DESCRIBE_STRUCT(Base, (ReflectedStringConvertible), (id))

struct Point : Base
{
    qlonglong y = 2;
    qlonglong x = 1;
    QString label = "abc";
    // A qint32 and not a qlonglong: the narrower type has no number form in the conversion and
    // comes out as the text "7".
    qint32 fixed = 7;
    std::optional<qlonglong> missing;
};
// The members are listed in declared order, which is the order allChildren gives them in. The
// inherited id comes from Base's own list.
BOOST_DESCRIBE_STRUCT(Point, (Base), (y, x, label, fixed, missing))

struct Empty : ReflectedStringConvertible
{
};
BOOST_DESCRIBE_STRUCT(Empty, (ReflectedStringConvertible), ())

struct Fields : ReflectedStringConvertible
{
    qlonglong b = 1;
    QString a = "x/y";
};
BOOST_DESCRIBE_STRUCT(Fields, (ReflectedStringConvertible), (b, a))

} // namespace

TEST(AnyValue, encodingOrder)
{
    struct Case
    {
        const char *name;
        AnyEncodable value;
        const char *json;
    };
    // Some results are not obvious. A JSONNumber holding the integer 1 is written as true, while 2
    // stays a number and 2.0 loses its fraction. A date counts seconds from 978307200, the start
    // of 2001 in UTC, so ten seconds later gives 10. Of two entries with the key "k" the first is
    // kept. Empty optionals in a record leave their key out, but an empty value in an array or
    // dictionary literal is written as null.
    const Case cases[] = {
        {"absent", AnyEncodable(), "null"},
        {"optional", AnyEncodable(std::optional<int>()), "null"},
        {"null object", AnyEncodable(nullptr), "null"},
        {"bool", AnyEncodable(true), "true"},
        {"number object 1", AnyEncodable(QVariant::fromValue(JSONNumber::fromInt(1))), "true"},
        {"number object 2", AnyEncodable(QVariant::fromValue(JSONNumber::fromInt(2))), "2"},
        {"number object 2.0", AnyEncodable(QVariant::fromValue(JSONNumber::fromDouble(2.0))), "2"},
        {"int8", AnyEncodable(qint8(-1)), "-1"},
        {"uint64", AnyEncodable(quint64(18446744073709551615ULL)), "18446744073709551615"},
        {"float", AnyEncodable(0.1f), "0.1"},
        {"text", AnyEncodable("a"), "\"a\""},
        {"url", AnyEncodable(QVariant(QUrl("https://x/y"))), "\"https:\\/\\/x\\/y\""},
        {"date", AnyEncodable(QVariant(QDateTime::fromSecsSinceEpoch(978307200 + 10, Qt::UTC))), "10"},
        {"array literal", AnyEncodable::fromArrayLiteral({1, "a", AnyEncodable()}), R"([1,"a",null])"},
        {"dictionary literal", AnyEncodable::fromDictionaryLiteral({{"k", 1}, {"k", 2}, {"j", nullptr}}),
            R"({"j":null,"k":1})"},
        {"record", AnyEncodable(sample::Attachment {"m", QUrl("https://u"), std::nullopt, std::nullopt}),
            R"({"mid":"m","url":"https:\/\/u"})"},
        {"record in array",
            AnyEncodable::fromArrayLiteral(
                {AnyEncodable(sample::Attachment {"m", QUrl("https://u"), {}, {}})}),
            R"([{"mid":"m","url":"https:\/\/u"}])"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(encodeSorted(c.value), QByteArray(c.json)) << c.name;
}

TEST(AnyValue, unencodableValueNamesItsPath)
{
    // A type the encoder knows nothing about, wrapped in a QVariant to get it past the compiler.
    struct Opaque
    {
    };
    const AnyEncodable value(QVariantList {1, 2, QVariant::fromValue(Opaque())});
    try {
        encodeSorted(value);
        ADD_FAILURE();
    } catch (const EncodingError &error) {
        EXPECT_EQ(error.debugDescription(), "AnyEncodable value cannot be encoded");
        // The two numbers before it encode well, so the path names the zero-based index 2 of the
        // failing element.
        EXPECT_EQ(pathText(error.codingPath()), "[2]");
    }
    // The conversion to a dictionary swallows the same failure and gives an empty object instead
    // of throwing.
    EXPECT_TRUE(dictionary(AnyEncodable(QVariantMap {{"k", QVariant::fromValue(Opaque())}})).empty());
}

TEST(AnyValue, decoding)
{
    const AnyDecodable decoded = decodeAnyText<AnyDecodable>(
        R"({"n":null,"t":true,"i":1,"u":9223372036854775808,"d":2.5,"a":[1,"x"],"o":{"k":"v"}})");
    const QVariantMap map = decoded.value().toMap();
    // A JSON null is kept as a typed null pointer value, so the key "n" can be told from a key
    // that isn't there.
    EXPECT_EQ(map["n"].metaType().id(), QMetaType::Nullptr);
    EXPECT_EQ(map["t"].metaType().id(), QMetaType::Bool);
    EXPECT_EQ(map["i"].metaType().id(), QMetaType::LongLong);
    // 9223372036854775808 is 2^63, one more than a qlonglong can hold, so the value moves to the
    // unsigned type instead of becoming a double.
    EXPECT_EQ(map["u"].metaType().id(), QMetaType::ULongLong);
    EXPECT_EQ(map["d"].metaType().id(), QMetaType::Double);
    EXPECT_EQ(map["a"].toList(), QVariantList({qlonglong(1), "x"}));
    EXPECT_EQ(map["o"].toMap()["k"].toString(), "v");
    EXPECT_EQ(decodeAnyText<AnyDecodable>("null").description(), "<null>");
}

TEST(AnyValue, codableRoundTrip)
{
    // The keys are already in sorted order and there is no white space, so the sorted encoding
    // must give back this very text.
    const char *text = R"({"a":1,"b":null,"c":[true,"x"],"d":{"e":2.5}})";
    const AnyCodable value = decodeAnyText<AnyCodable>(text);
    EXPECT_EQ(encodeSorted(value), QByteArray(text));
    const AnyCodable attributes
        = AnyCodable::fromDictionaryLiteral({{"s", "t"}, {"n", 5}, {"b", true}, {"z", AnyCodable()}});
    EXPECT_EQ(encodeSorted(attributes), R"({"b":true,"n":5,"s":"t","z":null})");
}

TEST(AnyValue, equality)
{
    // AnyEncodable
    EXPECT_EQ(AnyEncodable(1), AnyEncodable(1));
    // The held type counts: an int and a double are unequal even with the same value.
    EXPECT_NE(AnyEncodable(1), AnyEncodable(1.0));
    EXPECT_EQ(AnyEncodable(), AnyEncodable());
    // An explicit null object is not equal to another one, unlike the absent value in the line
    // above.
    EXPECT_NE(AnyEncodable(nullptr), AnyEncodable(nullptr));
    EXPECT_EQ(AnyEncodable("x"), AnyEncodable("x"));
    EXPECT_EQ(qHash(AnyEncodable("x")), qHash(AnyEncodable("x")));
    const AnyEncodable plainList = AnyEncodable::fromArrayLiteral({1, 2});
    // Not even equal to itself: non-empty lists compare equal when their elements are
    // AnyEncodable, and a literal holds plain values. The checks below show the empty list and the
    // wrapped list, which do compare equal.
    EXPECT_NE(plainList, plainList);
    EXPECT_EQ(AnyEncodable(QVariant(QVariantList())), AnyEncodable(QVariant(QVariantList())));
    const QVariantList wrapped {QVariant::fromValue(AnyEncodable(1))};
    EXPECT_EQ(AnyEncodable(QVariant(wrapped)), AnyEncodable(QVariant(wrapped)));
    EXPECT_EQ(qHash(AnyEncodable(QVariant(wrapped))), qHash(AnyEncodable(QVariant(wrapped))));

    // AnyDecodable: decoded non-empty collections hold plain values.
    const AnyDecodable object = decodeAnyText<AnyDecodable>(R"({"a":1})");
    EXPECT_NE(object, decodeAnyText<AnyDecodable>(R"({"a":1})"));
    // Equal hashes for unequal objects are allowed. The rule runs the other way: equal values must
    // have equal hashes.
    EXPECT_EQ(qHash(object), qHash(decodeAnyText<AnyDecodable>(R"({"a":1})")));
    EXPECT_EQ(decodeAnyText<AnyDecodable>("[]"), decodeAnyText<AnyDecodable>("[]"));
    EXPECT_EQ(decodeAnyText<AnyDecodable>("null"), decodeAnyText<AnyDecodable>("null"));
    EXPECT_NE(decodeAnyText<AnyDecodable>("1"), decodeAnyText<AnyDecodable>("1.5"));

    // AnyCodable compares decoded collections deeply.
    struct Case
    {
        AnyCodable a;
        AnyCodable b;
        bool equal;
    };
    // Key order doesn't matter but array order does. Inside a decoded object 1 equals 1.0, while
    // the bare values AnyCodable(1) and AnyCodable(1.0) differ because their types do. An object
    // built from a literal equals the decoded one.
    const Case cases[] = {
        {decodeAnyText<AnyCodable>(R"({"a":1,"b":[true]})"), decodeAnyText<AnyCodable>(R"({"b":[true],"a":1})"),
            true},
        {decodeAnyText<AnyCodable>(R"({"a":1})"), decodeAnyText<AnyCodable>(R"({"a":2})"), false},
        {decodeAnyText<AnyCodable>(R"({"a":1})"), decodeAnyText<AnyCodable>(R"({"a":1.0})"), true},
        {AnyCodable(1), AnyCodable(1.0), false},
        {decodeAnyText<AnyCodable>("null"), decodeAnyText<AnyCodable>("null"), true},
        {decodeAnyText<AnyCodable>("[1,2]"), decodeAnyText<AnyCodable>("[1,2]"), true},
        {decodeAnyText<AnyCodable>("[1,2]"), decodeAnyText<AnyCodable>("[2,1]"), false},
        {AnyCodable::fromDictionaryLiteral({{"a", 1}}), decodeAnyText<AnyCodable>(R"({"a":1})"), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal)
            << c.a.debugDescription().toStdString() << c.b.debugDescription().toStdString();
        if (c.equal) {
            // Covers the pair {"a":1} and {"a":1.0} too, so the hash must not depend on which
            // number type a collection holds.
            EXPECT_EQ(qHash(c.a), qHash(c.b));
        }
    }
}

TEST(AnyValue, descriptions)
{
    EXPECT_EQ(AnyEncodable().description(), "nil");
    EXPECT_EQ(AnyEncodable().debugDescription(), "AnyEncodable(nil)");
    EXPECT_EQ(AnyDecodable().debugDescription(), "AnyDecodable(nil)");
    EXPECT_EQ(AnyCodable("x").debugDescription(), "AnyCodable(\"x\")");
    EXPECT_EQ(AnyCodable("x").description(), "x");
    // The fraction is kept in the description, although the encoder writes a double of 2.0 as
    // plain 2.
    EXPECT_EQ(AnyCodable(1.0).description(), "1.0");
    EXPECT_EQ(decodeAnyText<AnyCodable>(R"({"a":[1,"b"]})").description(), R"(["a": [1, "b"]])");
    // The colon tells an empty dictionary from an empty list.
    EXPECT_EQ(dictionaryDescription(boost::json::object()), "[:]");
}

TEST(Reflection, conversions)
{
    EXPECT_EQ(jsonConvertibleObject(1.5).metaType().id(), QMetaType::Double);
    EXPECT_EQ(jsonConvertibleObject(true).metaType().id(), QMetaType::Bool);
    EXPECT_EQ(jsonConvertibleObject(qlonglong(5)).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(jsonConvertibleObject(qulonglong(5)).metaType().id(), QMetaType::ULongLong);
    // Bools, doubles and the 64-bit integers keep their types. Other integer types such as qint32
    // fall back to their description, here the text "5".
    EXPECT_EQ(jsonConvertibleObject(qint32(5)), QVariant("5"));
    EXPECT_EQ(jsonConvertibleObject(QString("abc")), QVariant("abc"));
    EXPECT_EQ(jsonConvertibleObject(std::optional<qlonglong>()), QVariant("nil"));
    const QVariant nested = jsonConvertibleObject(QList<QList<qlonglong>> {{1, 2}, {3}});
    // The conversion goes down into nested lists, so the inner ones become QVariantLists as well.
    EXPECT_EQ(nested, QVariant(QVariantList {QVariantList {1LL, 2LL}, QVariantList {3LL}}));
    // The integer keys are turned into text, since a QVariantMap can have no other kind.
    const QVariantMap keyed = jsonConvertibleElements(QMap<int, qlonglong> {{1, 10}, {2, 20}});
    EXPECT_EQ(keyed, (QVariantMap {{"1", 10LL}, {"2", 20LL}}));
    const auto elements = jsonElements(QMap<QString, std::optional<qlonglong>> {{"a", std::nullopt}});
    EXPECT_EQ(elements["a"], QVariant("nil"));
    // An entry without a label has no key to be stored under, so it is dropped.
    EXPECT_TRUE(jsonConvertibleDictionary({{std::nullopt, QVariant(1)}}).isEmpty());
}

TEST(Reflection, records)
{
    const Point point;
    const QList<ReflectedChild> children = allChildren(point);
    QStringList labels;
    for (const auto &[label, value] : children)
        labels << *label;
    // The struct's own fields come first in declared order, and the inherited id follows them.
    EXPECT_EQ(labels, QStringList({"y", "x", "label", "fixed", "missing", "id"}));
    const QVariantMap map = jsonConvertibleObject(point).toMap();
    EXPECT_EQ(map["x"], QVariant(1LL));
    EXPECT_EQ(map["fixed"], QVariant("7"));
    EXPECT_EQ(map["missing"], QVariant("nil"));

    // The description sorts the fields by name, which puts the inherited id between fixed and
    // label. Text is quoted, and an empty optional shows as nil.
    EXPECT_EQ(description(point), R"(Point(fixed: 7, id: 0, label: "abc", missing: nil, x: 1, y: 2))");
    EXPECT_EQ(description(Empty()), "Empty()");
    // This style leaves the slash as it is, where the encoder would write "x\/y", and puts a space
    // on both sides of the colon.
    EXPECT_EQ(reflectedDescription(Fields(), Style::json), "{\n  \"a\" : \"x/y\",\n  \"b\" : 1\n}");
    EXPECT_EQ(reflectedDescription(Fields(), Style::normal), R"(Fields(a: "x/y", b: 1))");
}
