/*
 * Holds a number in one of two slots, whole or real, and lets the kind say which one counts; the
 * constructors leave the other slot at 0, so the defaulted equality compares the kind and the
 * value alone. The readers convert from the slot in use. An archive holds the kind byte and then
 * that slot, and decoding must read them in the same order.
 */
#include "persistence/KeychainNumber.h"

#include <cmath>
#include <limits>

namespace mivora {

KeychainNumber::KeychainNumber(qint64 value)
    : KeychainNumber(Kind::integer, value, 0)
{ }
KeychainNumber::KeychainNumber(float value)
    : KeychainNumber(Kind::float32, 0, double(value))
{ }
KeychainNumber::KeychainNumber(double value)
    : KeychainNumber(Kind::float64, 0, value)
{ }
KeychainNumber::KeychainNumber(bool value)
    : KeychainNumber(Kind::boolean, value ? 1 : 0, 0)
{ }

qint64 KeychainNumber::integerValue() const
{
    if (m_kind == Kind::integer || m_kind == Kind::boolean)
        return m_integer;
    // NaN fails both range tests below and would reach the cast, whose result is undefined for it.
    if (std::isnan(m_real))
        return 0;
    // 2^63 is exact as a double; anything at or beyond it clamps.
    constexpr double limit = 9223372036854775808.0;
    if (m_real >= limit)
        return std::numeric_limits<qint64>::max();
    if (m_real <= -limit)
        return std::numeric_limits<qint64>::min();
    // Only values inside the range of qint64 get here, so the cast is defined; -2.7 gives -2.
    return qint64(std::trunc(m_real));
}

double KeychainNumber::doubleValue() const
{
    if (m_kind == Kind::integer || m_kind == Kind::boolean)
        return double(m_integer);
    return m_real;
}

float KeychainNumber::floatValue() const
{
    return float(doubleValue());
}

bool KeychainNumber::boolValue() const
{
    if (m_kind == Kind::integer || m_kind == Kind::boolean)
        return m_integer != 0;
    return m_real != 0;
}

void KeychainNumber::encodeArchive(QDataStream &stream) const
{
    stream << quint8(m_kind);
    if (m_kind == Kind::integer || m_kind == Kind::boolean)
        stream << m_integer;
    else
        stream << m_real;
}

std::optional<KeychainNumber> KeychainNumber::decodeArchive(QDataStream &stream)
{
    quint8 kind = 0;
    stream >> kind;
    switch (Kind(kind)) {
    case Kind::integer:
    case Kind::boolean: {
        qint64 value = 0;
        stream >> value;
        // The constructor stores a boolean as 0 or 1, so any other value is refused; otherwise two
        // true numbers could compare unequal.
        if (Kind(kind) == Kind::boolean && value != 0 && value != 1)
            return std::nullopt;
        return KeychainNumber(Kind(kind), value, 0);
    }
    case Kind::float32:
    case Kind::float64: {
        double value = 0;
        stream >> value;
        return KeychainNumber(Kind(kind), 0, value);
    }
    }
    // A kind byte outside 1 to 4, such as 7, matches no case and ends here.
    return std::nullopt;
}

} // namespace mivora
