#pragma once

#include <QVariant>

#include <boost/json/value.hpp>

#include <optional>

namespace mivora::detail {

// How JSON numbers become Qt values.
enum class VariantNumbers {
    asStored, // an integer as qlonglong (qulonglong above the signed range), a double as double
    integersFirst, // an exact whole number as qlonglong, else as qulonglong, else as double
    signedFirst, // an exact whole number of the signed range as qlonglong, else as double
    doubles, // every number as double
};

// The rules of one conversion.
struct VariantRules
{
    VariantNumbers numbers = VariantNumbers::asStored; // at the top and in objects
    VariantNumbers elementNumbers = VariantNumbers::asStored; // in arrays
    bool keepNulls = true; // null as std::nullptr_t; else null members and elements are left out
};

// The library's one conversion of JSON payloads into Qt values: true and false as bool,
// text as QString, arrays as QVariantList, objects as QVariantMap, numbers and nulls by
// the rules (`inArray`: the value is an array element). Without keepNulls a null at the
// top gives an invalid QVariant. The JSON value's toVariant(), AnyDecodable and the
// untyped dictionary decoding each use it with their own rules.
QVariant variantOf(const boost::json::value &value, const VariantRules &rules, bool inArray = false);

// The number as an integer of that type when it is a whole number read exactly; nothing
// for another kind, a fraction or a number outside the type. The decoder's rule for
// integers.
std::optional<qint64> exactInt64(const boost::json::value &value);
std::optional<quint64> exactUInt64(const boost::json::value &value);

} // namespace mivora::detail
