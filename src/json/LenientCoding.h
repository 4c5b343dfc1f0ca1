#pragma once

// Lenient readers shared by the wire records. None of the IfPresent forms throws.

#include "core/Export.h"
#include "json/Coding.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>

namespace mivora {

// An identifier sent as text or as an integer: the text, else the integer's decimal
// text; nothing when the member is missing, null or of another kind.
MIVORA_EXPORT std::optional<QString> decodeIdentifierIfPresent(
    const KeyedDecodingContainer &container, std::string_view key);

// A Boolean that may arrive as text: a JSON Boolean as it is, the text "true" (exactly)
// as true and any other text as false. With acceptInteger, an integer reads as true when
// it is 1 and false otherwise; without, any number reads as false. Nothing when the
// member is missing, null, an array or an object.
MIVORA_EXPORT std::optional<bool> decodeLenientBoolIfPresent(
    const KeyedDecodingContainer &container, std::string_view key, bool acceptInteger = false);

// A date that falls back to now: a missing or null member gives the current time; a
// present one must be text (typeMismatch otherwise) holding an ISO 8601 date-time
// ("2024-05-01T12:34:56.789Z", fraction and offset as Iso8601 reads them), else
// dataCorrupted "Date string does not match format expected by formatter.".
MIVORA_EXPORT QDateTime decodeISO8601DateOrNow(const KeyedDecodingContainer &container, std::string_view key);

} // namespace mivora
