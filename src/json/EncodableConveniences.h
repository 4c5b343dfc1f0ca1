#pragma once

// Conversions of any encodable value for payloads, storage and logs.

#include "core/Export.h"
#include "json/Coding.h"
#include "json/ValueDescription.h"

#include <QByteArray>
#include <QString>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string_view>

namespace mivora {

namespace detail {
MIVORA_EXPORT QByteArray sortedPrettyData(const boost::json::value &value);
MIVORA_EXPORT EncodingError notAnObject(const boost::json::value &value);
} // namespace detail

// The value's JSON form as an object, written with the default settings (a date as
// seconds since 2001-01-01, keys in the order written). Throws EncodingError when the
// value cannot be encoded or its JSON form is not an object. For outgoing payloads: a
// value that cannot be encoded must not be sent as {}.
template<Encodable T> boost::json::object checkedDictionary(const T &value)
{
    boost::json::value encoded = JSONEncoder().encodeToValue(value);
    if (!encoded.is_object())
        throw detail::notAnObject(encoded);
    return std::move(encoded.get_object());
}

// The same, empty for every failure; for log lines. Never throws.
template<Encodable T> boost::json::object dictionary(const T &value) noexcept
{
    try {
        return checkedDictionary(value);
    } catch (...) {
        return boost::json::object();
    }
}

// One member of dictionary(value); nothing when it is missing or the dictionary is empty.
template<Encodable T>
std::optional<boost::json::value> dictionaryMember(const T &value, std::string_view key) noexcept
{
    const boost::json::object members = dictionary(value);
    if (const boost::json::value *member
        = members.if_contains(boost::json::string_view(key.data(), key.size())))
        return *member;
    return std::nullopt;
}

// The value's JSON form for storage: sorted keys, "/" not escaped, two-space indent,
// " : ", dates as ISO 8601 whole seconds in UTC. A bare text, number or Boolean is
// written as it is. Throws EncodingError.
template<Encodable T> QByteArray jsonData(const T &value)
{
    JSONEncoder encoder;
    encoder.dateEncodingStrategy = DateCodingStrategy::iso8601;
    return detail::sortedPrettyData(encoder.encodeToValue(value));
}

// jsonData() as text; when encoding fails, the text of dictionary(value) ("[:]"). Never
// throws.
template<Encodable T> QString prettyPrintedJSONString(const T &value) noexcept
{
    try {
        return QString::fromUtf8(jsonData(value));
    } catch (...) {
        return dictionaryDescription(dictionary(value));
    }
}

} // namespace mivora
