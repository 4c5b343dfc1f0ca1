/*
 * Pins how a text becomes a colour. colorFromHex is strict and throws a ColorError, while HexColor
 * accepts any text and its projectedValue falls back instead of failing. Tables pair each text
 * with the channels or the error it must give, and rgba and errorOf turn the results into values
 * the loops can compare. JSON carries only the text.
 */
#include "theme/HexColor.h"
#include "json/Coding.h"

#include <gtest/gtest.h>

using namespace mivora;

namespace {

struct Rgba
{
    int r, g, b, a;
};

// Separate channels from 0 to 255 let a failure show which one differs.
Rgba rgba(const QColor &c)
{
    return {c.red(), c.green(), c.blue(), c.alpha()};
}

// Gives nullopt when the text parses, so a text that is accepted by mistake fails the comparison
// with the expected kind.
std::optional<ColorError::Kind> errorOf(const QString &text)
{
    try {
        colorFromHex(text);
    } catch (const ColorError &error) {
        return error.kind();
    }
    return std::nullopt;
}

} // namespace

TEST(HexColor, parsesTheLayoutsByTextLength)
{
    struct Case
    {
        const char *text;
        Rgba expected;
    };
    // Outer white space and '#' are dropped, then the remaining length picks the layout: 3 digits
    // are doubled (a1c gives AA, 11, CC), 6 are red, green and blue, and 8 put alpha first. 12G456
    // has length 6 but only 12 is scanned, so the value 0x000012 gives blue 0x12.
    const Case cases[] = {
        {"FFF", {255, 255, 255, 255}},
        {"#FFF", {255, 255, 255, 255}},
        {"#a1c", {0xAA, 0x11, 0xCC, 255}},
        {" #4676DA\n", {0x46, 0x76, 0xDA, 255}},
        {"4676DA", {0x46, 0x76, 0xDA, 255}},
        {"##4676DA##", {0x46, 0x76, 0xDA, 255}},
        {"80FF0000", {255, 0, 0, 128}},
        {"#3C3C434D", {0x3C, 0x43, 0x4D, 0x3C}},
        // The scan stops at the first non-digit, the length counts the whole text.
        {"12G456", {0, 0, 0x12, 255}},
        {"0x1234", {0, 0x12, 0x34, 255}},
        // Eight characters: read alpha first, so the prefix leaves opacity 0.
        {"0xFF0000", {255, 0, 0, 0}},
        {"f5f5f6", {0xF5, 0xF5, 0xF6, 255}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Rgba got = rgba(colorFromHex(QString::fromUtf8(c.text)));
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
        EXPECT_EQ(got.a, c.expected.a);
    }
}

TEST(HexColor, refusesTextsWithTheirOwnError)
{
    using enum ColorError::Kind;
    struct Case
    {
        const char *text;
        ColorError::Kind kind;
    };
    // A failed scan is reported before a wrong length: "#" and blank texts have no digits, and no
    // valid length either, yet give the scan error. 12345 scans, but 5 is not a known length.
    const Case cases[] = {
        {"12345", invalidHexDigitInIntegerLiteral},
        {"1234567", invalidHexDigitInIntegerLiteral},
        // Twenty digits saturate the scan, then fail on their length.
        {"FFFFFFFFFFFFFFFFFFFF", invalidHexDigitInIntegerLiteral},
        {"GHIJKL", invalidScanHexInt64},
        {"#", invalidScanHexInt64},
        {"", invalidScanHexInt64},
        {"  \n", invalidScanHexInt64},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(errorOf(QString::fromUtf8(c.text)), c.kind);
    }
    EXPECT_EQ(ColorError(invalidScanHexInt64), ColorError(invalidScanHexInt64));
    EXPECT_FALSE(ColorError(invalidScanHexInt64) == ColorError(invalidHexString));
}

TEST(HexColor, projectedColourFallsBackToComponentsAndIsStable)
{
    struct Case
    {
        const char *text;
        Rgba expected;
    };
    // "1 0 0" scans as hexadecimal, but its length of 5 is refused, so its parts are read as red,
    // green and blue from 0 to 1, with an optional fourth for opacity. If neither reading works,
    // the result is opaque black.
    const Case cases[] = {
        {"#4676DA", {0x46, 0x76, 0xDA, 255}},
        {"1 0 0", {255, 0, 0, 255}},
        {"0 0 1 0", {0, 0, 255, 0}},
        {"0 1 0", {0, 255, 0, 255}},
        // Three characters read as hexadecimal first.
        {"0 1", {0, 0, 0, 255}},
        {"1 1 x 1", {255, 255, 0, 255}},
        {"garbage", {0, 0, 0, 255}},
        {"", {0, 0, 0, 255}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const HexColor color(QString::fromUtf8(c.text));
        const QColor first = color.projectedValue();
        EXPECT_EQ(color.projectedValue(), first);
        const Rgba got = rgba(first);
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
        EXPECT_EQ(got.a, c.expected.a);
    }
}

TEST(HexColor, travelsAsWrappedValueUnchanged)
{
    JSONEncoder encoder;
    EXPECT_EQ(encoder.encode(HexColor(QStringLiteral("f5f5f6"))), QByteArray(R"({"wrappedValue":"f5f5f6"})"));

    JSONDecoder decoder;
    // Not validated as a colour when read.
    EXPECT_EQ(decoder.decode<HexColor>(QByteArray(R"({"wrappedValue":"not a colour"})")).wrappedValue(),
        QStringLiteral("not a colour"));
    struct Case
    {
        const char *json;
        DecodingError::Kind kind;
    };
    // The colour is an object with one member, so a bare string is a mismatch even when it holds a
    // valid colour. A missing key and a null are told apart by kind.
    const Case failures[] = {
        {R"({})", DecodingError::Kind::keyNotFound},
        {R"({"wrappedValue":12})", DecodingError::Kind::typeMismatch},
        {R"({"wrappedValue":null})", DecodingError::Kind::valueNotFound},
        {R"("#FFF")", DecodingError::Kind::typeMismatch},
    };
    for (const Case &c : failures) {
        SCOPED_TRACE(c.json);
        try {
            decoder.decode<HexColor>(QByteArray(c.json));
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
    }
}
