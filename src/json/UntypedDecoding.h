#pragma once

// Free-form objects and arrays read into Qt's untyped containers. Object members become
// bool, QString, qlonglong (a number that is a whole 64-bit integer), double, QVariantMap
// or QVariantList; array elements bool, double (every number), QString, QVariantMap or
// QVariantList. Null members and elements are left out.

#include "core/Export.h"
#include "json/Decoder.h"

#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <string_view>

namespace mivora {

// Every member of the container's own object.
MIVORA_EXPORT QVariantMap decodeUntypedDictionary(const KeyedDecodingContainer &container);
// The member under key as an object. Throws keyNotFound, valueNotFound or typeMismatch.
MIVORA_EXPORT QVariantMap decodeUntypedDictionary(
    const KeyedDecodingContainer &container, std::string_view key);
// The same, nothing for a missing, null or non-object member. Never throws.
MIVORA_EXPORT std::optional<QVariantMap> decodeUntypedDictionaryIfPresent(
    const KeyedDecodingContainer &container, std::string_view key);
// The member under key as an array. Throws keyNotFound, valueNotFound or typeMismatch.
MIVORA_EXPORT QVariantList decodeUntypedList(const KeyedDecodingContainer &container, std::string_view key);
// Nothing for a missing or null member; throws typeMismatch for a non-array.
MIVORA_EXPORT std::optional<QVariantList> decodeUntypedListIfPresent(
    const KeyedDecodingContainer &container, std::string_view key);
// The remaining elements of the container.
MIVORA_EXPORT QVariantList decodeUntypedList(UnkeyedDecodingContainer &container);
// The next element as an object. Throws valueNotFound or typeMismatch.
MIVORA_EXPORT QVariantMap decodeUntypedDictionary(UnkeyedDecodingContainer &container);

} // namespace mivora
