#pragma once

#include "core/Export.h"

#include <QString>
#include <QStringView>

#include <boost/json/value.hpp>

#include <compare>
#include <cstdint>
#include <optional>

namespace mivora {

// A JSON number as the JSON value hands it out: a signed or unsigned 64-bit integer, a
// double, or a Boolean made into a number (which the JSON value stores as a Boolean).
// Conversions to narrower types wrap like a C cast; doubles saturate at the integer
// limits. A plain value; any thread.
class MIVORA_EXPORT JSONNumber
{
public:
    enum class Kind : quint8 { Bool, Int, UInt, Double };

    constexpr JSONNumber() = default;
    static JSONNumber fromBool(bool value);
    static JSONNumber fromInt(qint64 value);
    static JSONNumber fromUInt(quint64 value);
    static JSONNumber fromDouble(double value);
    // Holds the double with the float's shortest decimal text, so 0.1f reads as 0.1.
    static JSONNumber fromFloat(float value);
    // A leading decimal number of the text (blanks skipped, sign, fraction, exponent;
    // what follows it is ignored); nothing when the text does not start with one.
    static std::optional<JSONNumber> fromDecimalString(QStringView text);
    // The number of a value of kind int64, uint64, double or bool; nothing otherwise.
    static std::optional<JSONNumber> fromValue(const boost::json::value &value);
    boost::json::value toValue() const;

    Kind kind() const { return m_kind; }
    bool isBool() const { return m_kind == Kind::Bool; }
    // True when the number is a whole number (any integer kind, or an integral double).
    bool isIntegral() const;

    bool boolValue() const;
    double doubleValue() const;
    float floatValue() const;
    qint64 int64Value() const;
    quint64 uInt64Value() const;
    qint8 int8Value() const { return static_cast<qint8>(int64Value()); }
    quint8 uInt8Value() const { return static_cast<quint8>(uInt64Value()); }
    qint16 int16Value() const { return static_cast<qint16>(int64Value()); }
    quint16 uInt16Value() const { return static_cast<quint16>(uInt64Value()); }
    qint32 int32Value() const { return static_cast<qint32>(int64Value()); }
    quint32 uInt32Value() const { return static_cast<quint32>(uInt64Value()); }
    // Integers in decimal, doubles in their shortest round-trip form ("1.5", "1", "1e+21"),
    // a Boolean as "1" or "0".
    QString stringValue() const;

    // Numeric order across kinds (1 == 1.0, a Boolean counts as 0 or 1); NaN is unordered.
    std::partial_ordering compare(const JSONNumber &other) const;
    friend bool operator==(const JSONNumber &a, const JSONNumber &b)
    {
        return a.compare(b) == std::partial_ordering::equivalent;
    }
    friend std::partial_ordering operator<=>(const JSONNumber &a, const JSONNumber &b)
    {
        return a.compare(b);
    }
    // Equal numbers hash alike (1 and 1.0 included).
    size_t hash(size_t seed = 0) const;

private:
    Kind m_kind = Kind::Int;
    union {
        qint64 m_int = 0;
        quint64 m_uint;
        double m_double;
    };
};

inline size_t qHash(const JSONNumber &number, size_t seed = 0)
{
    return number.hash(seed);
}

} // namespace mivora
