/*
 * Pins the exact text that JSON values turn into and the inputs each writer refuses. Values built
 * from literals or through parse go out by rawData, rawString, description, JSONEncoder and
 * JSONWriter, and the result is compared with fixed text or read back into an equal value. Two
 * limits on nesting are kept apart: the parse depth shared by parser and writers, and the smaller,
 * adjustable depth of the castNilToNSNull renderer. Refusals differ by route: rawData and the
 * encoder throw, while rawString returns an empty optional.
 */
#include "JSONTestSupport.h"
#include "json/Coding.h"
#include "json/JSON.h"
#include "json/JSONWriter.h"

#include "support/ConsoleCapture.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

using namespace mivora;
using Key = JSON::WritingOptionsKey;

namespace {

// Wraps innermost in depth one-element arrays, so nestedArrays(2, JSON(1)) is [[1]] and depth 0
// returns innermost itself. An innermost that is an array adds one more level to the total.
JSON nestedArrays(int depth, const JSON &innermost)
{
    JSON value = innermost;
    for (int i = 0; i < depth; ++i)
        value = JSON(QList<JSON> {value});
    return value;
}

} // namespace

TEST(JSONText, scalarTexts)
{
    struct Case
    {
        JSON value;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {JSON("abc"), "abc"},
        {JSON("a\"b"), "a\"b"},
        {JSON(1), "1"},
        {JSON(1.5), "1.5"},
        {JSON(true), "true"},
        {JSON(), "null"},
        {JSON(QVariant(QDateTime::currentDateTime())), std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.value.rawString(), c.text);
        EXPECT_EQ(c.value.description(), c.text.value_or("unknown"));
    }
}

TEST(JSONText, rawDataRefusesScalarsAndNonFiniteNumbers)
{
    for (const JSON &value :
        {JSON(1), JSON("x"), JSON(true), JSON(), JSON::fromArrayLiteral({std::nan("")})}) {
        try {
            (void)value.rawData();
            // Reached only when rawData did not throw. The hand-written catch can check the error
            // code as well, which EXPECT_THROW would not.
            ADD_FAILURE() << value.description().toStdString();
        } catch (const JSONError &error) {
            EXPECT_EQ(error.code(), JSONError::invalidJSON);
        }
    }
}

TEST(JSONText, writersRefuseWhatTheParserWouldRefuse)
{
    // The empty array inside counts as a level, so maxParseDepth - 1 wrappers give exactly the
    // deepest value allowed: 511 + 1 = 512 levels.
    const JSON deepest = nestedArrays(JSON::maxParseDepth - 1, JSON(QList<JSON>()));
    const QByteArray text = deepest.rawData();
    EXPECT_EQ(JSON::fromData(text), deepest);
    EXPECT_EQ(JSONEncoder().encode(deepest), text);

    const JSON tooDeep = nestedArrays(JSON::maxParseDepth, JSON(QList<JSON>()));
    // One more pair of brackets around the deepest text gives the parser the same depth that
    // tooDeep gives the writers.
    EXPECT_THROW(JSON::fromData(QByteArray(text).prepend('[').append(']')), JSONError);
    EXPECT_THROW((void)tooDeep.rawData(), JSONError);
    try {
        JSONEncoder().encode(tooDeep);
        ADD_FAILURE();
    } catch (const EncodingError &error) {
        EXPECT_EQ(
            error.debugDescription(), "Unable to encode a value nested more than 512 levels deep in JSON.");
    }
    // The list passed to the encoder is a level of its own, so a value that just fits alone is too
    // deep inside it.
    EXPECT_THROW(JSONEncoder().encode(QList<JSON> {deepest}), EncodingError);
}

TEST(JSONText, serialiserForms)
{
    const JSON value = parse(R"({"b":[1,{}],"a":"x/y","c":[]})");
    EXPECT_EQ(value.rawData(), R"({"b":[1,{}],"a":"x\/y","c":[]})");
    EXPECT_EQ(value.rawData(JSON::WritingOption::sortedKeys | JSON::WritingOption::withoutEscapingSlashes),
        R"({"a":"x/y","b":[1,{}],"c":[]})");
    EXPECT_EQ(value.description(),
        "{\n"
        "  \"b\" : [\n"
        "    1,\n"
        "    {}\n"
        "  ],\n"
        "  \"a\" : \"x\\/y\",\n"
        "  \"c\" : []\n"
        "}");
    EXPECT_EQ(JSONWriter::prettySorted(value.object()),
        "{\n"
        "  \"a\" : \"x/y\",\n"
        "  \"b\" : [\n"
        "    1,\n"
        "    {}\n"
        "  ],\n"
        "  \"c\" : []\n"
        "}");
    EXPECT_EQ(value.rawString(QStringConverter::Utf8, {}), R"({"b":[1,{}],"a":"x\/y","c":[]})");
}

TEST(JSONText, escapesPerRfc8259)
{
    const JSON value = JSON::fromDictionaryLiteral({{"k\"\n", "a\\b\"\t\x01\x1f é😀\u2028"}});
    const QByteArray expected = "{\"k\\\"\\n\":\"a\\\\b\\\"\\t\\u0001\\u001f é😀\u2028\"}";
    EXPECT_EQ(value.rawData(), expected);
    EXPECT_EQ(JSON::fromData(value.rawData()), value);
    // Non-ASCII text survives a non-UTF-8 encoding only where it fits.
    EXPECT_FALSE(
        JSON::fromArrayLiteral({"é"}).rawString(QStringConverter::Latin1, {}).value().contains(u'é'));
    EXPECT_EQ(JSON::fromArrayLiteral({"e"}).rawString(QStringConverter::Latin1, {}), "[\"e\"]");
}

TEST(JSONText, castNilRenderer)
{
    const JSON::WritingOptionsMap castNil {{Key::castNilToNSNull, true}};
    EXPECT_EQ(JSON::fromDictionaryLiteral({{"a", nullptr}}).rawString(castNil), "{\"a\": null}");
    EXPECT_EQ(JSON::fromArrayLiteral({nullptr, 1}).rawString(castNil), "[null,1]");
    EXPECT_EQ(
        parse(R"({"a":[1,"x"],"b":{"c":true}})").rawString(castNil), R"({"a": [1,"x"],"b": {"c": true}})");
    // Strings and keys are escaped so the text is always valid JSON.
    const JSON tricky = JSON::fromDictionaryLiteral({{"k\"", "v\"\n\\"}});
    const std::optional<QString> text = tricky.rawString(castNil);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "{\"k\\\"\": \"v\\\"\\n\\\\\"}");
    EXPECT_EQ(JSON::parseJSON(*text), tricky);

    // The compact text is made as text: any encoding gives it unchanged.
    const JSON accented = JSON::fromDictionaryLiteral({{"k", "é"}});
    for (const auto encoding : {QStringConverter::Utf8, QStringConverter::Latin1, QStringConverter::Utf16}) {
        EXPECT_EQ(accented.rawString(
                      {{Key::castNilToNSNull, true}, {Key::encoding, QVariant::fromValue(encoding)}}),
            QStringLiteral("{\"k\": \"é\"}"))
            << encoding;
    }

    // A castNilToNSNull of another type takes the serialiser path.
    for (const QVariant &notBool : {QVariant("true"), QVariant(1)}) {
        EXPECT_EQ(JSON::fromArrayLiteral({1}).rawString({{Key::castNilToNSNull, notBool}}), "[\n  1\n]");
    }
}

TEST(JSONText, depthLimit)
{
    test::ConsoleCapture console;
    const JSON::WritingOptionsMap castNil {{Key::castNilToNSNull, true}};
    // Empties the capture, so the next take shows that this refusal prints nothing.
    console.take();
    // The depth limit counts the innermost value as well: ten arrays around a number make eleven
    // levels and are refused, nine make ten and pass. Ten arrays with nothing inside also pass.
    EXPECT_FALSE(nestedArrays(10, JSON(1)).rawString(castNil));
    EXPECT_EQ(console.take(), "");
    EXPECT_EQ(nestedArrays(9, JSON(1)).rawString(castNil), QString(9, '[') + "1" + QString(9, ']'));
    EXPECT_EQ(nestedArrays(9, JSON(QList<JSON>())).rawString(castNil), QString(10, '[') + QString(10, ']'));
    EXPECT_EQ(nestedArrays(3, JSON(1)).rawString({{Key::castNilToNSNull, true}, {Key::maxObjextDepth, 3}}),
        std::nullopt);
    EXPECT_EQ(nestedArrays(3, JSON(1)).rawString({{Key::castNilToNSNull, true}, {Key::maxObjextDepth, 4}}),
        "[[[1]]]");
    // Without castNilToNSNull the depth only guards the top level.
    EXPECT_TRUE(nestedArrays(20, JSON(1)).rawString());

    console.take();
    // A limit of 0 refuses even a lone scalar, and unlike the renderer above this path prints a
    // message.
    EXPECT_FALSE(JSON(1).rawString({{Key::maxObjextDepth, 0}}));
    EXPECT_EQ(console.take(), "Could not serialize object to JSON because: JSON is invalid.\n");
}
