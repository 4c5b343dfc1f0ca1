/*
 * Turns colour texts into QColor. colorFromHex scans a number and lets the character count choose
 * how its bits split into channels, throwing ColorError when either step fails.
 * HexColor::projectedValue catches that error and reads the same text as decimal components.
 * Encoding and decoding carry the raw text without parsing it.
 */
#include "theme/HexColor.h"

#include "json/Coding.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace mivora {

namespace {

// The number is the enumerator's position, so invalidScanHexInt64 gives "error 1"; reordering Kind
// changes the messages.
QString describe(ColorError::Kind kind)
{
    return QStringLiteral("The operation couldn’t be completed. (MivoraChatSDK.ColorError error %1.)")
        .arg(int(kind));
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// An unsigned hexadecimal number at the start of the text: leading blanks skipped, an
// optional "0x"/"0X", then digits up to the first other character. Saturates at 2^64-1.
// Nothing when no digit is read.
std::optional<quint64> scanHex(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool readDigit = false;
    // With the prefix alone, "0x" scans as 0 instead of failing.
    if (i + 1 < text.size() && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        // The "0" stands as a digit of its own when no digit follows the prefix.
        readDigit = true;
        i += 2;
    }
    quint64 value = 0;
    bool saturated = false;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text.at(i));
        if (digit < 0)
            break;
        readDigit = true;
        // A value above 2^60-1 has its top four bits in use, so the next shift would lose them.
        // The flag outlasts the wrapped value, and the loop may run on.
        if (value > (std::numeric_limits<quint64>::max() >> 4))
            saturated = true;
        value = (value << 4) | quint64(digit);
    }
    if (!readDigit)
        return std::nullopt;
    return saturated ? std::numeric_limits<quint64>::max() : value;
}

// Counts graphemes rather than UTF-16 units, so a letter with a combining accent is one character.
qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

double component(double value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

// Blank-separated components "r g b [a]" in 0...1.
QColor colorFromComponents(const QString &text)
{
    double values[4] = {0, 0, 0, 1};
    // simplified() turns tabs, line breaks and runs of blanks into single spaces, so one separator
    // is enough. Parts after the fourth are ignored.
    const QStringList parts = text.simplified().split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size() && i < 4; ++i) {
        bool ok = false;
        const double value = parts.at(i).toDouble(&ok);
        // Later values keep their defaults: "0.2 x 0.5" gives red 0.2, green 0, blue 0, alpha 1.
        if (!ok)
            break;
        values[i] = value;
    }
    return QColor::fromRgbF(float(component(values[0])), float(component(values[1])),
        float(component(values[2])), float(component(values[3])));
}

} // namespace

ColorError::ColorError(Kind kind)
    : Error(describe(kind))
    , m_kind(kind)
{ }

QString ColorError::description() const
{
    switch (m_kind) {
    case Kind::invalidHexString:
        return QStringLiteral("invalidHexString");
    case Kind::invalidScanHexInt64:
        return QStringLiteral("invalidScanHexInt64");
    case Kind::invalidHexDigitInIntegerLiteral:
        break;
    }
    return QStringLiteral("invalidHexDigitInIntegerLiteral");
}

QColor colorFromHex(const QString &text)
{
    QString hex = text.trimmed();
    hex.remove(u'#');
    const std::optional<quint64> scanned = scanHex(hex);
    if (!scanned)
        throw ColorError(ColorError::Kind::invalidScanHexInt64);
    const quint64 v = *scanned;
    quint64 a = 255, r = 0, g = 0, b = 0;
    // Counts the whole text, prefix and unscanned characters included: "0x12AB" has six, so it is
    // read as RRGGBB with red 0, green 0x12, blue 0xAB.
    switch (characterCount(hex)) {
    case 8:
        // Needs no mask: eight characters hold at most eight digits, so at most 0xFF remains after
        // the shift. The top channel of the shorter layouts is bounded the same way.
        a = v >> 24;
        r = (v >> 16) & 0xFF;
        g = (v >> 8) & 0xFF;
        b = v & 0xFF;
        break;
    case 6:
        r = v >> 16;
        g = (v >> 8) & 0xFF;
        b = v & 0xFF;
        break;
    case 3:
        // Multiplying by 17 repeats the digit: "F0A" gives 255, 0 and 170 (0xAA).
        r = (v >> 8) * 17;
        g = ((v >> 4) & 0xF) * 17;
        b = (v & 0xF) * 17;
        break;
    default:
        throw ColorError(ColorError::Kind::invalidHexDigitInIntegerLiteral);
    }
    // Qt has no Display P3 space: the same component values in sRGB.
    return QColor::fromRgbF(float(component(r / 255.0)), float(component(g / 255.0)),
        float(component(b / 255.0)), float(component(a / 255.0)));
}

QColor HexColor::projectedValue() const
{
    // "1 0 0" has five characters, so colorFromHex throws and the components give opaque red.
    try {
        return colorFromHex(m_wrappedValue);
    } catch (const ColorError &) {
        return colorFromComponents(m_wrappedValue);
    }
}

HexColor HexColor::decode(const Decoder &decoder)
{
    return HexColor(decoder.container().decode<QString>("wrappedValue"));
}

void HexColor::encode(Encoder &encoder) const
{
    // The key must match the one decode() reads.
    encoder.container().encode("wrappedValue", m_wrappedValue);
}

} // namespace mivora
