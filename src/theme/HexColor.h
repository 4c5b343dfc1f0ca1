#pragma once

#include "core/Error.h"
#include "core/Export.h"

#include <QColor>
#include <QString>

#include <cstddef>

namespace mivora {

class Decoder;
class Encoder;

// Why a text is not a hexadecimal colour. colorFromHex throws only the last two;
// invalidHexString is there for callers.
class MIVORA_EXPORT ColorError : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    enum class Kind { invalidHexString, invalidScanHexInt64, invalidHexDigitInIntegerLiteral };

    explicit ColorError(Kind kind);
    Kind kind() const { return m_kind; }
    // The case name ("invalidScanHexInt64").
    QString description() const override;

    friend bool operator==(const ColorError &a, const ColorError &b) { return a.m_kind == b.m_kind; }
    friend size_t qHash(const ColorError &error, size_t seed = 0) { return ::qHash(int(error.m_kind), seed); }

private:
    Kind m_kind;
};

// The colour of a hexadecimal text: blanks around it and every "#" are dropped, then
// the text is scanned as an unsigned 64-bit hexadecimal number (optional "0x", up to
// the first other character, saturating). The length of the whole remaining text picks
// the layout: 8 is AARRGGBB, 6 RRGGBB, 3 RGB with each digit doubled. Throws
// ColorError (invalidScanHexInt64 when no digit is read, invalidHexDigitInIntegerLiteral
// for any other length). Pure; any thread.
MIVORA_EXPORT QColor colorFromHex(const QString &text);

// A colour kept as the text it was given ("#4676DA", "f5f5f6"), unchanged; the colour
// itself is parsed from the text on every read. JSON form: {"wrappedValue": text}.
// A plain value; any thread.
class MIVORA_EXPORT HexColor
{
public:
    HexColor() = default;
    HexColor(QString wrappedValue)
        : m_wrappedValue(std::move(wrappedValue))
    { }

    const QString &wrappedValue() const { return m_wrappedValue; }
    void setWrappedValue(const QString &text) { m_wrappedValue = text; }

    // colorFromHex of the text; when that throws, the text read as blank-separated
    // components "r g b [a]" in 0...1 (missing components 0, alpha 1; a component that is
    // not a number ends the list). Never throws: every text gives one fixed colour.
    QColor projectedValue() const;

    static HexColor decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

    friend bool operator==(const HexColor &a, const HexColor &b) = default;

private:
    QString m_wrappedValue;
};

} // namespace mivora
