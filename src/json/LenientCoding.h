#pragma once

// Lenient readers shared by the wire records, as helpers for records that code themselves
// and as field wrappers for described records (see json/Coding.h). None of the IfPresent
// forms throws.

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

// ---- field wrappers ----------------------------------------------------------------
// Each reads as the helper above of the same rule and is written back in its plain form;
// the optional ones are left out when absent.

// decodeLenientBoolIfPresent without the integer form; written as a Boolean.
class LenientBool : public OptionalField<bool, LenientBool>
{
public:
    using OptionalField::OptionalField;
};

// decodeLenientBoolIfPresent with the integer form (1 is true); written as a Boolean.
class LenientBoolOrInteger : public OptionalField<bool, LenientBoolOrInteger>
{
public:
    using OptionalField::OptionalField;
};

// decodeIdentifierIfPresent; written as text.
class LenientId : public OptionalField<QString, LenientId>
{
public:
    using OptionalField::OptionalField;
};

// decodeISO8601DateOrNow; written as ISO 8601 text in UTC with milliseconds
// ("2024-05-01T12:34:56.789Z"), whatever the encoder's date strategy.
class DateOrNow : public QDateTime
{
public:
    using QDateTime::QDateTime;
    DateOrNow() = default;
    DateOrNow(const QDateTime &date)
        : QDateTime(date)
    { }
};

// Read when present and readable: a missing or null member, or a value that fails to
// read as T, gives nothing (the failure is dropped). Written when present.
template<class T> class Lenient : public OptionalField<T, Lenient<T>>
{
public:
    using OptionalField<T, Lenient<T>>::OptionalField;
};

namespace detail {
MIVORA_EXPORT void encodeISO8601WithMilliseconds(Encoder &encoder, const QDateTime &date);
} // namespace detail

template<> struct FieldCoding<LenientBool>
{
    static LenientBool decode(const KeyedDecodingContainer &container, std::string_view key)
    {
        return decodeLenientBoolIfPresent(container, key);
    }
    static void encode(KeyedEncodingContainer &container, std::string_view key, const LenientBool &value)
    {
        container.encodeIfPresent<bool>(key, value);
    }
};

template<> struct FieldCoding<LenientBoolOrInteger>
{
    static LenientBoolOrInteger decode(const KeyedDecodingContainer &container, std::string_view key)
    {
        return decodeLenientBoolIfPresent(container, key, true);
    }
    static void encode(
        KeyedEncodingContainer &container, std::string_view key, const LenientBoolOrInteger &value)
    {
        container.encodeIfPresent<bool>(key, value);
    }
};

template<> struct FieldCoding<LenientId>
{
    static LenientId decode(const KeyedDecodingContainer &container, std::string_view key)
    {
        return decodeIdentifierIfPresent(container, key);
    }
    static void encode(KeyedEncodingContainer &container, std::string_view key, const LenientId &value)
    {
        container.encodeIfPresent<QString>(key, value);
    }
};

template<> struct Coding<DateOrNow>
{
    static void encode(Encoder &encoder, const DateOrNow &value)
    {
        detail::encodeISO8601WithMilliseconds(encoder, value);
    }
};

template<> struct FieldCoding<DateOrNow>
{
    static DateOrNow decode(const KeyedDecodingContainer &container, std::string_view key)
    {
        return decodeISO8601DateOrNow(container, key);
    }
    static void encode(KeyedEncodingContainer &container, std::string_view key, const DateOrNow &value)
    {
        container.encode(key, value);
    }
};

template<class T> struct FieldCoding<Lenient<T>>
{
    static Lenient<T> decode(
        const KeyedDecodingContainer &container, std::string_view key) requires Decodable<T>
    {
        try {
            return container.decodeIfPresent<T>(key);
        } catch (const DecodingError &) {
            return std::nullopt;
        }
    }
    static void encode(KeyedEncodingContainer &container, std::string_view key,
        const Lenient<T> &value) requires Encodable<T>
    {
        container.encodeIfPresent<T>(key, value);
    }
};

namespace detail {
MIVORA_FIELD_CODERS(extern, LenientBool)
MIVORA_FIELD_CODERS(extern, LenientBoolOrInteger)
MIVORA_FIELD_CODERS(extern, LenientId)
MIVORA_FIELD_CODERS(extern, DateOrNow)
MIVORA_FIELD_CODERS(extern, Lenient<QString>)
MIVORA_FIELD_CODERS(extern, Lenient<bool>)
} // namespace detail

} // namespace mivora
