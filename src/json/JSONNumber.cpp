/*
 * Implements a tagged number in which m_kind says how to read the union, with Bool and Int sharing
 * m_int. The factories set the tag and the payload together, and the conversions switch on the tag
 * before they read. compare() and hash() work across kinds and have to stay in step: a change to
 * what counts as equal in one needs the same change in the other.
 */
#include "json/JSONNumber.h"

#include <QHashFunctions>

#include <charconv>
#include <cmath>
#include <limits>

namespace mivora {

JSONNumber JSONNumber::fromBool(bool value)
{
    JSONNumber n;
    n.m_kind = Kind::Bool;
    n.m_int = value ? 1 : 0;
    return n;
}

JSONNumber JSONNumber::fromInt(qint64 value)
{
    JSONNumber n;
    n.m_int = value;
    return n;
}

JSONNumber JSONNumber::fromUInt(quint64 value)
{
    JSONNumber n;
    n.m_kind = Kind::UInt;
    n.m_uint = value;
    return n;
}

JSONNumber JSONNumber::fromDouble(double value)
{
    JSONNumber n;
    n.m_kind = Kind::Double;
    n.m_double = value;
    return n;
}

JSONNumber JSONNumber::fromFloat(float value)
{
    // Infinity and NaN have no decimal digits to shorten, so they are widened directly.
    if (!std::isfinite(value))
        return fromDouble(value);
    char buffer[32];
    // The shortest text that identifies the float is read back as a double. 0.1f prints as "0.1"
    // and becomes the double 0.1, where plain widening would give 0.10000000149011612.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double widened = value;
    std::from_chars(buffer, written.ptr, widened);
    return fromDouble(widened);
}

std::optional<JSONNumber> JSONNumber::fromDecimalString(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    std::string ascii;
    const qsizetype start = i;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    qsizetype digits = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        ++i;
        ++digits;
    }
    bool integral = true;
    if (i < n && text[i] == u'.') {
        qsizetype j = i + 1;
        qsizetype fraction = 0;
        while (j < n && text[j] >= u'0' && text[j] <= u'9') {
            ++j;
            ++fraction;
        }
        // A dot needs a digit on at least one side: "5." and ".5" are taken as doubles, while a
        // lone "." leaves digits at 0 and is refused below.
        if (digits + fraction > 0) {
            integral = false;
            digits += fraction;
            i = j;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'-' || text[j] == u'+'))
            ++j;
        const qsizetype expStart = j;
        while (j < n && text[j] >= u'0' && text[j] <= u'9')
            ++j;
        // An exponent counts only when digits follow it. For "2em" i stays on the e, so the result
        // is the integer 2.
        if (j > expStart) {
            integral = false;
            i = j;
        }
    }
    ascii.reserve(size_t(i - start));
    // The accepted span holds only ASCII signs, digits, a dot and an e, so narrowing each UTF-16
    // unit to char loses nothing.
    for (qsizetype k = start; k < i; ++k)
        ascii.push_back(char(text[k].unicode()));
    const char *first = ascii.data();
    const char *last = first + ascii.size();
    // std::from_chars accepts a leading minus but not a plus. Reading *first is valid because at
    // least one digit was found.
    if (*first == '+')
        ++first;
    // Tries signed, then unsigned, then double. "9223372036854775808" overflows qint64 and becomes
    // a UInt; "18446744073709551616" overflows both and falls through to the double below.
    if (integral) {
        qint64 s = 0;
        if (std::from_chars(first, last, s).ec == std::errc())
            return fromInt(s);
        quint64 u = 0;
        if (*first != '-' && std::from_chars(first, last, u).ec == std::errc())
            return fromUInt(u);
    }
    double d = 0;
    const auto result = std::from_chars(first, last, d);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: infinity or zero, by the sign.
        const bool negative = *first == '-';
        const char *e = std::find_if(first, last, [](char c) { return c == 'e' || c == 'E'; });
        const bool tiny = e != last && e + 1 != last && e[1] == '-';
        d = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        if (negative)
            d = -d;
    }
    return fromDouble(d);
}

std::optional<JSONNumber> JSONNumber::fromValue(const boost::json::value &value)
{
    switch (value.kind()) {
    case boost::json::kind::int64:
        return fromInt(value.get_int64());
    case boost::json::kind::uint64:
        return fromUInt(value.get_uint64());
    case boost::json::kind::double_:
        return fromDouble(value.get_double());
    case boost::json::kind::bool_:
        return fromBool(value.get_bool());
    default:
        return std::nullopt;
    }
}

boost::json::value JSONNumber::toValue() const
{
    switch (m_kind) {
    case Kind::Bool:
        return boost::json::value(m_int != 0);
    case Kind::Int:
        return boost::json::value(m_int);
    case Kind::UInt:
        // A UInt within the signed range is stored as int64, so 5 gets the same payload kind
        // whether it came from fromInt or fromUInt.
        if (m_uint <= quint64(std::numeric_limits<qint64>::max()))
            return boost::json::value(qint64(m_uint));
        return boost::json::value(m_uint);
    case Kind::Double:
        return boost::json::value(m_double);
    }
    return {};
}

bool JSONNumber::isIntegral() const
{
    if (m_kind != Kind::Double)
        return true;
    // The finite check is needed because trunc(infinity) equals infinity and would pass as whole.
    return std::isfinite(m_double) && std::trunc(m_double) == m_double;
}

bool JSONNumber::boolValue() const
{
    switch (m_kind) {
    case Kind::Bool:
    case Kind::Int:
        return m_int != 0;
    case Kind::UInt:
        return m_uint != 0;
    case Kind::Double:
        // NaN differs from 0 and so reads as true; -0.0 reads as false.
        return m_double != 0;
    }
    return false;
}

double JSONNumber::doubleValue() const
{
    switch (m_kind) {
    case Kind::Bool:
    case Kind::Int:
        // Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
        return double(m_int);
    case Kind::UInt:
        return double(m_uint);
    case Kind::Double:
        return m_double;
    }
    return 0;
}

float JSONNumber::floatValue() const
{
    return float(doubleValue());
}

qint64 JSONNumber::int64Value() const
{
    switch (m_kind) {
    case Kind::Bool:
    case Kind::Int:
        return m_int;
    case Kind::UInt:
        // Values above the qint64 maximum wrap: 18446744073709551615 gives -1.
        return qint64(m_uint);
    case Kind::Double:
        // Casting NaN or an out-of-range double to an integer is undefined behaviour, so these
        // checks must come before the cast.
        if (std::isnan(m_double))
            return 0;
        if (m_double <= double(std::numeric_limits<qint64>::min()))
            return std::numeric_limits<qint64>::min();
        // The bound is 2^63, because the qint64 maximum has no exact double. With >= here, what
        // remains truncates into range.
        if (m_double >= 9223372036854775808.0)
            return std::numeric_limits<qint64>::max();
        return qint64(m_double);
    }
    return 0;
}

quint64 JSONNumber::uInt64Value() const
{
    switch (m_kind) {
    case Kind::Bool:
    case Kind::Int:
        return quint64(m_int);
    case Kind::UInt:
        return m_uint;
    case Kind::Double:
        if (std::isnan(m_double))
            return 0;
        // Negative doubles take the signed conversion and then wrap: -1.5 truncates to -1 and
        // gives 18446744073709551615.
        if (m_double < 0)
            return quint64(int64Value());
        if (m_double >= 18446744073709551616.0)
            return std::numeric_limits<quint64>::max();
        return quint64(m_double);
    }
    return 0;
}

QString JSONNumber::stringValue() const
{
    // Large enough for the longest result: 20 characters for a 64-bit integer, 24 for a
    // shortest-form double.
    char buffer[32];
    std::to_chars_result written {};
    switch (m_kind) {
    case Kind::Bool:
    case Kind::Int:
        written = std::to_chars(buffer, buffer + sizeof buffer, m_int);
        break;
    case Kind::UInt:
        written = std::to_chars(buffer, buffer + sizeof buffer, m_uint);
        break;
    case Kind::Double:
        written = std::to_chars(buffer, buffer + sizeof buffer, m_double);
        break;
    }
    return QString::fromLatin1(buffer, written.ptr - buffer);
}

std::partial_ordering JSONNumber::compare(const JSONNumber &other) const
{
    if (m_kind == Kind::Double || other.m_kind == Kind::Double) {
        // 80-bit long double holds every 64-bit integer exactly.
        auto wide = [](const JSONNumber &n) -> long double {
            switch (n.m_kind) {
            case Kind::Bool:
            case Kind::Int:
                return n.m_int;
            case Kind::UInt:
                return n.m_uint;
            case Kind::Double:
                return n.m_double;
            }
            return 0;
        };
        // At that width Int 9007199254740993 and Double 9007199254740992 stay unequal, which a
        // comparison as doubles would lose. A NaN on either side gives unordered.
        return wide(*this) <=> wide(other);
    }
    const bool aUnsigned = m_kind == Kind::UInt;
    const bool bUnsigned = other.m_kind == Kind::UInt;
    if (aUnsigned && bUnsigned)
        return m_uint <=> other.m_uint;
    if (!aUnsigned && !bUnsigned)
        return m_int <=> other.m_int;
    // The sign is settled before the cast to quint64, which would otherwise turn -1 into the
    // largest value.
    if (aUnsigned)
        return other.m_int < 0 ? std::partial_ordering::greater : m_uint <=> quint64(other.m_int);
    return m_int < 0 ? std::partial_ordering::less : quint64(m_int) <=> other.m_uint;
}

size_t JSONNumber::hash(size_t seed) const
{
    switch (m_kind) {
    case Kind::Bool:
    case Kind::Int:
        return ::qHash(m_int, seed);
    case Kind::UInt:
        // Hashing through qint64 where the value fits makes UInt 5, Int 5 and Double 5.0 agree, as
        // compare() calls them equal.
        if (m_uint <= quint64(std::numeric_limits<qint64>::max()))
            return ::qHash(qint64(m_uint), seed);
        return ::qHash(m_uint, seed);
    case Kind::Double:
        if (isIntegral()) {
            // The upper bounds here are exclusive because 2^63 and 2^64 do not fit their integer
            // types. Whole doubles outside both ranges, and fractions, hash as doubles.
            if (m_double >= -9223372036854775808.0 && m_double < 9223372036854775808.0)
                return ::qHash(qint64(m_double), seed);
            if (m_double >= 0 && m_double < 18446744073709551616.0)
                return ::qHash(quint64(m_double), seed);
        }
        return ::qHash(m_double, seed);
    }
    return seed;
}

} // namespace mivora
