/*
 * Covers the way between JSON and QVariant: wrapping a variant, turning a value back with
 * toVariant, and reading the same value as AnyDecodable or as an untyped dictionary. The three
 * readings start from one parsed value, and the tests fix the exact meta type each gives a number
 * or null, since the QVariant types can differ even where the numeric values agree.
 */
#include "JSONTestSupport.h"
#include "json/AnyDecodable.h"
#include "json/JSON.h"
#include "json/UntypedDecoding.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace mivora;

TEST(JSONVariant, unknownPayloadCarriesUnsupportedTypeAndWrapsAsNull)
{
    const JSON date(QVariant(QDateTime::currentDateTime()));
    ASSERT_TRUE(date.error());
    EXPECT_EQ(date.error()->code(), JSONError::unsupportedType);
    EXPECT_TRUE(date.object().is_null());
    EXPECT_FALSE(date.null_());

    // Wrapping a JSON inside a variant or a list carries over its tree, here null, and drops the
    // error and the unknown type.
    const JSON wrapped(QVariant::fromValue(date));
    EXPECT_EQ(wrapped.type(), JSON::Type::null);
    EXPECT_FALSE(wrapped.error());

    const JSON inList(QList<JSON> {date});
    EXPECT_EQ(inList[0].type(), JSON::Type::null);
    EXPECT_FALSE(JSON::fromRawValue(QVariant(QDateTime::currentDateTime())));
    EXPECT_EQ(JSON::fromRawValue(QVariant::fromValue(nullptr))->type(), JSON::Type::null);
}

TEST(JSONVariant, variantRoundTrip)
{
    const JSON value = parse(R"({"a":[1,"x",true,null,2.5],"b":{"c":18446744073709551615}})");
    const QVariant variant = value.toVariant();
    EXPECT_EQ(variant.metaType(), QMetaType::fromType<QVariantMap>());
    EXPECT_EQ(JSON(variant), value);
}

TEST(JSONVariant, oneConversionWithEachReadersNumberRules)
{
    const JSON value = parse(
        R"({"i":5,"w":2.0,"big":1.5e17,"u":18446744073709551615,"f":2.5,"r":9007199254740993.5,"z":null,"l":[5,null]})");
    const QVariantMap bridged = value.toVariant().toMap();
    const QVariantMap any = JSONDecoder().decode<AnyDecodable>(value).value().toMap();
    const DecoderOptions options;
    // The decoder is given the addresses of value and options, so both must be locals that live
    // through the call.
    const QVariantMap untyped
        = decodeUntypedDictionary(Decoder(&value, &value.object(), nullptr, &options).container());

    // A key missing from the map reads as an invalid QVariant, whose meta type is UnknownType.
    constexpr int absent = QMetaType::UnknownType;
    constexpr int i64 = QMetaType::LongLong;
    constexpr int u64 = QMetaType::ULongLong;
    constexpr int dbl = QMetaType::Double;
    constexpr int nul = QMetaType::Nullptr;
    struct Case
    {
        const char *key;
        int bridged, any, untyped;
    };
    const Case cases[] = {
        {"i", i64, i64, i64},
        {"w", dbl, i64, i64}, // a whole double reads as an integer where integers come first
        {"big", i64, i64, i64}, // kept exact by the parser
        {"u", u64, u64, dbl}, // the untyped reading tries no unsigned integer
        {"f", dbl, dbl, dbl},
        {"r", dbl, dbl, dbl}, // a rounded fraction is no integer
        {"z", nul, nul, absent},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(bridged.value(c.key).metaType().id(), c.bridged) << c.key;
        EXPECT_EQ(any.value(c.key).metaType().id(), c.any) << c.key;
        EXPECT_EQ(untyped.value(c.key).metaType().id(), c.untyped) << c.key;
    }
    EXPECT_EQ(bridged["l"], QVariantList({qlonglong(5), QVariant::fromValue(nullptr)}));
    EXPECT_EQ(any["l"], QVariantList({qlonglong(5), QVariant::fromValue(nullptr)}));
    // Inside a list the untyped reading drops the null and gives 5 as a double, though the same 5
    // under "i" is an integer.
    EXPECT_EQ(untyped["l"], QVariantList({5.0}));
    EXPECT_EQ(untyped["l"].toList()[0].metaType().id(), dbl);
}
