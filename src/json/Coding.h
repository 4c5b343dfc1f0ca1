#pragma once

// The coding layer: how values of each type are read from and written to JSON.
//
// A wire record is one declaration: the struct and its field list.
//   struct Button {
//       QString value;                       // required
//       std::optional<QString> caption;      // missing or null: nothing; absent: left out
//   };
//   BOOST_DESCRIBE_STRUCT(Button, (), (value, caption))
// Every field must be listed (a plain struct's fields are counted, a class may hold no
// more than its listed fields and bases): a field left out does not compile. Classes with
// bases use BOOST_DESCRIBE_CLASS(C, (Base), (public fields), (), ()).
//
// - A key that differs from the field's name: a rename table in the record,
//     static constexpr mivora::RenamedKey codingKeys[] = {{"id", "_id"}};
// - A field read or written in another way: a field wrapper as its type (FieldCoding says
//   how it treats a missing member): Nullable<T> (absent is written as null) here;
//   LenientBool, LenientBoolOrInteger, LenientId (text or number), DateOrNow and
//   Lenient<T> (an unreadable value is nothing) in json/LenientCoding.h; DateValue in
//   json/DateValue.h; OpenEnum below. Wrappers of an optional derive from std::optional.
// - Rules no table or wrapper expresses: the record declares
//   `static Record decode(const Decoder &)` and/or `void encode(Encoder &) const` and may
//   call decodeFields/encodeFields for the described part (json/Decoder.h and
//   json/Encoder.h have the containers, decodeField/encodeField apply the wrappers).
// - Compile time: a family of records declares those two members in its header and
//   defines them in one .cpp as `return mivora::decodeFields<Record>(decoder);` and
//   `mivora::encodeFields(encoder, *this);`; files that include the header then
//   instantiate nothing of the records' coding.
// - Enumerations: BOOST_DESCRIBE_ENUM(Kind, a, b) codes each case as its name; cases
//   whose raw value differs are listed in a function beside the enumeration,
//     constexpr auto rawValueTable(Kind) { using enum Kind; return mivora::rawValues<Kind>({{a, "a-1"}}); }
//   Anything else specialises EnumCoding.
// - Class hierarchies (held by std::shared_ptr, virtual encode): the base declares its
//   family (see codingFamily below), a table from the discriminator's values to the class
//   that reads the object.

#include "core/Export.h"
#include "core/TypeTraits.h"
#include "json/Decoder.h"
#include "json/Encoder.h"
#include "json/JSON.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <boost/describe/bases.hpp>
#include <boost/describe/class.hpp>
#include <boost/describe/enum.hpp>
#include <boost/describe/enumerators.hpp>
#include <boost/describe/members.hpp>
#include <boost/describe/modifiers.hpp>
#include <boost/mp11/algorithm.hpp>
#include <boost/pfr/tuple_size.hpp>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace mivora {

namespace detail {

// The unqualified name of T ("Originator", "QList<int>"), for error texts and
// reflected descriptions.
MIVORA_EXPORT QString unqualifiedTypeName(const char *prettyFunction);
template<class T> QString typeName()
{
    return unqualifiedTypeName(__PRETTY_FUNCTION__);
}

MIVORA_EXPORT bool decodeBool(const Decoder &decoder);
MIVORA_EXPORT qint64 decodeSigned(const Decoder &decoder, qint64 min, qint64 max, const QString &type);
MIVORA_EXPORT quint64 decodeUnsigned(const Decoder &decoder, quint64 max, const QString &type);
MIVORA_EXPORT double decodeDouble(const Decoder &decoder);
MIVORA_EXPORT float decodeFloat(const Decoder &decoder);
MIVORA_EXPORT QString decodeString(const Decoder &decoder);
MIVORA_EXPORT QByteArray decodeData(const Decoder &decoder);
MIVORA_EXPORT QDateTime decodeDate(const Decoder &decoder);
MIVORA_EXPORT QUrl decodeUrl(const Decoder &decoder);
MIVORA_EXPORT JSON decodeJSON(const Decoder &decoder);

MIVORA_EXPORT void encodeDouble(Encoder &encoder, double value, const char *type);
MIVORA_EXPORT void encodeFloat(Encoder &encoder, float value);
MIVORA_EXPORT void encodeString(Encoder &encoder, const QString &value);
MIVORA_EXPORT void encodeData(Encoder &encoder, const QByteArray &value);
MIVORA_EXPORT void encodeDate(Encoder &encoder, const QDateTime &value);
MIVORA_EXPORT void encodeUrl(Encoder &encoder, const QUrl &value);
MIVORA_EXPORT void encodeJSON(Encoder &encoder, const JSON &value);

// IsOptional<T> comes from core/TypeTraits.h (one definition for the library).

template<class T> constexpr const char *integerName()
{
    if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, long>)
        return std::is_same_v<T, qint64> ? "Int" : "Int64";
    else if constexpr (std::is_same_v<T, quint64> || std::is_same_v<T, unsigned long>)
        return std::is_same_v<T, quint64> ? "UInt" : "UInt64";
    else if constexpr (std::is_signed_v<T>)
        return sizeof(T) == 1 ? "Int8" : sizeof(T) == 2 ? "Int16" : "Int32";
    else
        return sizeof(T) == 1 ? "UInt8" : sizeof(T) == 2 ? "UInt16" : "UInt32";
}

} // namespace detail

template<class T>
concept Decodable = requires(const Decoder &decoder)
{
    {
        Coding<T>::decode(decoder)
        } -> std::convertible_to<T>;
};
template<class T>
concept Encodable = requires(Encoder &encoder, const T &value)
{
    Coding<T>::encode(encoder, value);
};

// ---- built-in types ----------------------------------------------------------------

template<> struct Coding<bool>
{
    static bool decode(const Decoder &decoder) { return detail::decodeBool(decoder); }
    static void encode(Encoder &encoder, bool value) { encoder.target() = value; }
};

// Integers: a JSON number that the type holds exactly (1.0 reads as 1); a fraction or a
// number out of range is dataCorrupted, a Boolean a typeMismatch.
template<class T>
requires std::integral<T> &&(!std::same_as<T, bool>)struct Coding<T>
{
    static T decode(const Decoder &decoder)
    {
        if constexpr (std::is_signed_v<T>)
            return T(detail::decodeSigned(decoder, std::numeric_limits<T>::min(),
                std::numeric_limits<T>::max(), QString::fromLatin1(detail::integerName<T>())));
        else
            return T(detail::decodeUnsigned(
                decoder, std::numeric_limits<T>::max(), QString::fromLatin1(detail::integerName<T>())));
    }
    static void encode(Encoder &encoder, T value)
    {
        if constexpr (std::is_signed_v<T>)
            encoder.target() = qint64(value);
        else if (quint64(value) <= quint64(std::numeric_limits<qint64>::max()))
            encoder.target() = qint64(value);
        else
            encoder.target() = quint64(value);
    }
};

// Non-finite numbers cannot be written (EncodingError).
template<> struct Coding<double>
{
    static double decode(const Decoder &decoder) { return detail::decodeDouble(decoder); }
    static void encode(Encoder &encoder, double value) { detail::encodeDouble(encoder, value, "Double"); }
};

template<> struct Coding<float>
{
    static float decode(const Decoder &decoder) { return detail::decodeFloat(decoder); }
    static void encode(Encoder &encoder, float value) { detail::encodeFloat(encoder, value); }
};

template<> struct Coding<QString>
{
    static QString decode(const Decoder &decoder) { return detail::decodeString(decoder); }
    static void encode(Encoder &encoder, const QString &value) { detail::encodeString(encoder, value); }
};

// Data travels as standard Base64 text.
template<> struct Coding<QByteArray>
{
    static QByteArray decode(const Decoder &decoder) { return detail::decodeData(decoder); }
    static void encode(Encoder &encoder, const QByteArray &value) { detail::encodeData(encoder, value); }
};

// Dates follow the coder's DateCodingStrategy.
template<> struct Coding<QDateTime>
{
    static QDateTime decode(const Decoder &decoder) { return detail::decodeDate(decoder); }
    static void encode(Encoder &encoder, const QDateTime &value) { detail::encodeDate(encoder, value); }
};

// A URL travels as its text; a text that is not a URL is dataCorrupted.
template<> struct Coding<QUrl>
{
    static QUrl decode(const Decoder &decoder) { return detail::decodeUrl(decoder); }
    static void encode(Encoder &encoder, const QUrl &value) { detail::encodeUrl(encoder, value); }
};

// Any JSON value; decoding never fails (see Decoder::json()), encoding writes an integral
// number that fits 64 bits as an integer and null for null and unknown.
template<> struct Coding<JSON>
{
    static JSON decode(const Decoder &decoder) { return detail::decodeJSON(decoder); }
    static void encode(Encoder &encoder, const JSON &value) { detail::encodeJSON(encoder, value); }
};

template<> struct Coding<boost::json::value>
{
    // A copy on the default heap: the decoder's document may live in an arena.
    static boost::json::value decode(const Decoder &decoder)
    {
        return boost::json::value(decoder.value(), boost::json::storage_ptr());
    }
    static void encode(Encoder &encoder, const boost::json::value &value)
    {
        detail::encodeJSON(encoder, JSON(value));
    }
};

template<class T> struct Coding<std::optional<T>>
{
    static std::optional<T> decode(const Decoder &decoder) requires Decodable<T>
    {
        if (decoder.value().is_null())
            return std::nullopt;
        return Coding<T>::decode(decoder);
    }
    static void encode(Encoder &encoder, const std::optional<T> &value) requires Encodable<T>
    {
        if (value)
            Coding<T>::encode(encoder, *value);
        else
            encoder.target() = nullptr;
    }
};

namespace detail {

template<class List> List decodeList(const Decoder &decoder)
{
    using T = typename List::value_type;
    UnkeyedDecodingContainer container = decoder.unkeyedContainer();
    if constexpr (std::is_default_constructible_v<T> && requires(const List &l) { l.data(); }) {
        // Made at its size and written in place: the list is new and not shared, so the
        // const accessor spares each element type the code of growing and detaching.
        List list(container.count());
        T *element = const_cast<T *>(std::as_const(list).data());
        for (qsizetype i = 0; i < qsizetype(list.size()); ++i)
            element[i] = container.decode<T>();
        return list;
    } else {
        List list;
        list.reserve(container.count());
        while (!container.isAtEnd())
            list.push_back(container.decode<T>());
        return list;
    }
}

template<class List> void encodeList(Encoder &encoder, const List &list)
{
    UnkeyedEncodingContainer container = encoder.unkeyedContainer();
    for (const auto &element : list)
        container.encode(element);
}

template<class Map> Map decodeMap(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    Map map;
    for (const CodingKey &key : container.allKeys()) {
        const QByteArray utf8 = key.stringValue.toUtf8();
        map.insert_or_assign(key.stringValue,
            container.decode<typename Map::mapped_type>(
                std::string_view(utf8.constData(), size_t(utf8.size()))));
    }
    return map;
}

template<class Map> void encodeMap(Encoder &encoder, const Map &map)
{
    KeyedEncodingContainer container = encoder.container();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QByteArray utf8 = it->first.toUtf8();
        container.encode(std::string_view(utf8.constData(), size_t(utf8.size())), it->second);
    }
}

template<class Map> Map decodeQtMap(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    Map map;
    for (const CodingKey &key : container.allKeys()) {
        const QByteArray utf8 = key.stringValue.toUtf8();
        map.insert(key.stringValue,
            container.decode<typename Map::mapped_type>(
                std::string_view(utf8.constData(), size_t(utf8.size()))));
    }
    return map;
}

template<class Map> void encodeQtMap(Encoder &encoder, const Map &map)
{
    KeyedEncodingContainer container = encoder.container();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QByteArray utf8 = it.key().toUtf8();
        container.encode(std::string_view(utf8.constData(), size_t(utf8.size())), it.value());
    }
}

} // namespace detail

template<class T> struct Coding<QList<T>>
{
    static QList<T> decode(const Decoder &decoder) requires Decodable<T>
    {
        return detail::decodeList<QList<T>>(decoder);
    }
    static void encode(Encoder &encoder, const QList<T> &value) requires Encodable<T>
    {
        detail::encodeList(encoder, value);
    }
};

template<class T> struct Coding<std::vector<T>>
{
    static std::vector<T> decode(const Decoder &decoder) requires Decodable<T>
    {
        return detail::decodeList<std::vector<T>>(decoder);
    }
    static void encode(Encoder &encoder, const std::vector<T> &value) requires Encodable<T>
    {
        detail::encodeList(encoder, value);
    }
};

template<class T> struct Coding<std::map<QString, T>>
{
    static std::map<QString, T> decode(const Decoder &decoder) requires Decodable<T>

    {
        return detail::decodeMap<std::map<QString, T>>(decoder);
    }
    static void encode(Encoder &encoder, const std::map<QString, T> &value) requires Encodable<T>
    {
        detail::encodeMap(encoder, value);
    }
};

template<class T> struct Coding<QMap<QString, T>>
{
    static QMap<QString, T> decode(const Decoder &decoder) requires Decodable<T>
    {
        return detail::decodeQtMap<QMap<QString, T>>(decoder);
    }
    static void encode(Encoder &encoder, const QMap<QString, T> &value) requires Encodable<T>
    {
        detail::encodeQtMap(encoder, value);
    }
};

template<class T> struct Coding<QHash<QString, T>>
{
    static QHash<QString, T> decode(const Decoder &decoder) requires Decodable<T>
    {
        return detail::decodeQtMap<QHash<QString, T>>(decoder);
    }
    static void encode(Encoder &encoder, const QHash<QString, T> &value) requires Encodable<T>
    {
        detail::encodeQtMap(encoder, value);
    }
};

// ---- enumerations ------------------------------------------------------------------

// How an enumeration travels as its raw value text. Described enumerations get it for
// free (see the top of this file); specialise it for anything else:
//   template<> struct mivora::EnumCoding<MsgBound> {
//       static QString toString(MsgBound value);
//       static std::optional<MsgBound> fromString(const QString &text);
//   };
// fromString must not keep the text it is given. A text that names no case is dataCorrupted ("Cannot
// initialize MsgBound from invalid String value x"). For an enumeration that keeps unknown texts, use
// OpenEnum.
template<class E> struct EnumCoding;

// One entry of an enumeration's raw value table: the case and its text (UTF-8).
template<class E> struct RawValue
{
    E value;
    std::string_view text;
};

// The raw value table of a described enumeration, for its `rawValueTable` function:
//   constexpr auto rawValueTable(Kind) { using enum Kind; return mivora::rawValues<Kind>({{a, "x"}}); }
template<class E, std::size_t N> constexpr std::array<RawValue<E>, N> rawValues(const RawValue<E> (&table)[N])
{
    return std::to_array(table);
}

template<class E>
concept CodableEnum = std::is_enum_v<E> && requires(E value, const QString &text)
{
    {
        EnumCoding<E>::toString(value)
        } -> std::convertible_to<QString>;
    {
        EnumCoding<E>::fromString(text)
        } -> std::same_as<std::optional<E>>;
};

namespace detail {

template<class E>
concept DescribedEnum = std::is_enum_v<E> && boost::describe::has_describe_enumerators<E>::value;

template<class E>
concept HasRawValueTable = requires
{
    rawValueTable(E());
};

// Every described case with its raw value: its name, unless the enumeration's
// rawValueTable gives another text.
template<class E> constexpr auto describedRawValues()
{
    using Cases = boost::describe::describe_enumerators<E>;
    std::array<RawValue<E>, boost::mp11::mp_size<Cases>::value> values {};
    std::size_t i = 0;
    boost::mp11::mp_for_each<Cases>([&](auto c) { values[i++] = {c.value, c.name}; });
    if constexpr (HasRawValueTable<E>) {
        for (const RawValue<E> &entry : rawValueTable(E())) {
            for (RawValue<E> &value : values) {
                if (value.value == entry.value)
                    value.text = entry.text;
            }
        }
    }
    return values;
}

template<class E> constexpr bool rawValueTableNamesDescribedCases()
{
    if constexpr (HasRawValueTable<E>) {
        const auto values = describedRawValues<E>();
        for (const RawValue<E> &entry : rawValueTable(E())) {
            if (std::find_if(values.begin(), values.end(),
                    [&](const RawValue<E> &v) { return v.value == entry.value; })
                == values.end())
                return false;
        }
    }
    return true;
}

template<class E> constexpr bool rawValuesAreDistinct()
{
    const auto values = describedRawValues<E>();
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (std::size_t j = i + 1; j < values.size(); ++j) {
            if (values[i].text == values[j].text)
                return false;
        }
    }
    return true;
}

} // namespace detail

// Described enumerations: each case travels as its name, or as the text its
// rawValueTable gives it.
template<detail::DescribedEnum E> struct EnumCoding<E>
{
    static_assert(detail::rawValueTableNamesDescribedCases<E>(),
        "rawValueTable names a value that is no case listed in BOOST_DESCRIBE_ENUM");
    static_assert(detail::rawValuesAreDistinct<E>(), "two cases of the enumeration share one raw value");

    static constexpr auto values = detail::describedRawValues<E>();

    // The raw value as UTF-8; empty for a value that is no described case.
    static constexpr std::string_view utf8(E value)
    {
        for (const RawValue<E> &entry : values) {
            if (entry.value == value)
                return entry.text;
        }
        return {};
    }
    static constexpr std::optional<E> fromUtf8(std::string_view text)
    {
        for (const RawValue<E> &entry : values) {
            if (entry.text == text)
                return entry.value;
        }
        return std::nullopt;
    }
    static QString toString(E value)
    {
        const std::string_view text = utf8(value);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    static std::optional<E> fromString(const QString &text)
    {
        const QByteArray bytes = text.toUtf8();
        return fromUtf8(std::string_view(bytes.constData(), size_t(bytes.size())));
    }
};

namespace detail {
// Calls f with the string at the decoder as a QString; short ASCII texts are handed over
// without a heap copy, so f must not keep the QString.
MIVORA_EXPORT bool withTransientString(const Decoder &decoder, const std::function<bool(const QString &)> &f);

template<class E>
concept HasUtf8RawValues = requires(E value, std::string_view text)
{
    {
        EnumCoding<E>::utf8(value)
        } -> std::same_as<std::string_view>;
    {
        EnumCoding<E>::fromUtf8(text)
        } -> std::same_as<std::optional<E>>;
};

MIVORA_EXPORT std::string_view stringAt(const Decoder &decoder);
MIVORA_EXPORT void encodeUtf8(Encoder &encoder, std::string_view text);
[[noreturn]] MIVORA_EXPORT void throwInvalidEnumText(const Decoder &decoder, const QString &type);
} // namespace detail

template<class E>
requires CodableEnum<E>
struct Coding<E>
{
    static E decode(const Decoder &decoder)
    {
        if constexpr (detail::HasUtf8RawValues<E>) {
            if (const std::optional<E> value = EnumCoding<E>::fromUtf8(detail::stringAt(decoder)))
                return *value;
        } else {
            std::optional<E> value;
            if (detail::withTransientString(decoder, [&value](const QString &text) {
                    value = EnumCoding<E>::fromString(text);
                    return value.has_value();
                }))
                return *value;
        }
        detail::throwInvalidEnumText(decoder, detail::typeName<E>());
    }
    static void encode(Encoder &encoder, E value)
    {
        if constexpr (detail::HasUtf8RawValues<E>)
            detail::encodeUtf8(encoder, EnumCoding<E>::utf8(value));
        else
            detail::encodeString(encoder, EnumCoding<E>::toString(value));
    }
};

// An enumeration value that keeps a raw text naming no case: reads any text, writes the
// text it read (or the case's text). Equal when the raw texts are equal.
template<class E>
requires CodableEnum<E>
class OpenEnum
{
public:
    OpenEnum(E value)
        : m_value(value)
        , m_raw(EnumCoding<E>::toString(value))
    { }
    static OpenEnum fromRawValue(const QString &raw)
    {
        OpenEnum result(raw);
        return result;
    }

    // The case, nothing for a text that names none.
    std::optional<E> value() const { return m_value; }
    const QString &rawValue() const { return m_raw; }
    bool isKnown() const { return m_value.has_value(); }

    friend bool operator==(const OpenEnum &a, const OpenEnum &b) { return a.m_raw == b.m_raw; }
    friend size_t qHash(const OpenEnum &value, size_t seed = 0) { return ::qHash(value.m_raw, seed); }

private:
    explicit OpenEnum(const QString &raw)
        : m_value(EnumCoding<E>::fromString(raw))
        , m_raw(raw)
    { }
    std::optional<E> m_value;
    QString m_raw;
};

template<class E> struct Coding<OpenEnum<E>>
{
    static OpenEnum<E> decode(const Decoder &decoder)
    {
        return OpenEnum<E>::fromRawValue(detail::decodeString(decoder));
    }
    static void encode(Encoder &encoder, const OpenEnum<E> &value)
    {
        detail::encodeString(encoder, value.rawValue());
    }
};

// ---- records -----------------------------------------------------------------------

// How one field of a record is read from and written to its member. By default an
// std::optional is read with decodeIfPresent (missing or null gives nothing) and left out
// when absent, and any other field is required. Field wrappers (Nullable here, the
// lenient ones of json/LenientCoding.h) specialise it.
template<class F> struct FieldCoding
{
    static F decode(const KeyedDecodingContainer &container, std::string_view key) requires Decodable<F>
    {
        return container.decode<F>(key);
    }
    static void encode(
        KeyedEncodingContainer &container, std::string_view key, const F &value) requires Encodable<F>
    {
        container.encode(key, value);
    }
};

template<class T> struct FieldCoding<std::optional<T>>
{
    static std::optional<T> decode(
        const KeyedDecodingContainer &container, std::string_view key) requires Decodable<T>
    {
        return container.decodeIfPresent<T>(key);
    }
    static void encode(KeyedEncodingContainer &container, std::string_view key,
        const std::optional<T> &value) requires Encodable<T>
    {
        container.encodeIfPresent(key, value);
    }
};

template<class F>
concept DecodableField = requires(const KeyedDecodingContainer &container, std::string_view key)
{
    {
        FieldCoding<F>::decode(container, key)
        } -> std::convertible_to<F>;
};
template<class F>
concept EncodableField = requires(KeyedEncodingContainer &container, std::string_view key, const F &value)
{
    FieldCoding<F>::encode(container, key, value);
};

// One field read or written the way a described record would; for records that code
// themselves by hand.
template<DecodableField F> F decodeField(const KeyedDecodingContainer &container, std::string_view key)
{
    return FieldCoding<F>::decode(container, key);
}
template<EncodableField F>
void encodeField(KeyedEncodingContainer &container, std::string_view key, const F &value)
{
    FieldCoding<F>::encode(container, key, value);
}

// The base of the field wrappers that hold an optional value: an std::optional<T> that
// converts from one. Compares as the optional it is, with its own kind, an optional, a
// value or nullopt (without this, a comparison with an optional could pick the standard
// one for a T against an optional).
template<class T, class Self> class OptionalField : public std::optional<T>
{
public:
    using std::optional<T>::optional;
    OptionalField(const std::optional<T> &value)
        : std::optional<T>(value)
    { }
    OptionalField(std::optional<T> &&value)
        : std::optional<T>(std::move(value))
    { }

    friend bool operator==(const Self &a, const Self &b) { return plain(a) == plain(b); }
    friend bool operator==(const Self &a, const std::optional<T> &b) { return plain(a) == b; }
    friend bool operator==(const Self &a, const T &b) { return plain(a) == b; }
    friend bool operator==(const Self &a, std::nullopt_t) { return !a.has_value(); }
    // Anything else an optional compares with ("text", 3 for an optional<qint64>).
    template<class U> friend bool operator==(const Self &a, const U &b) { return plain(a) == b; }

private:
    static const std::optional<T> &plain(const Self &value) { return value; }
};

// An optional field whose absence is written as null (instead of leaving the key out).
// Reading: missing or null gives nothing.
template<class T> class Nullable : public OptionalField<T, Nullable<T>>
{
public:
    using OptionalField<T, Nullable<T>>::OptionalField;
};

template<class T> struct FieldCoding<Nullable<T>>
{
    static Nullable<T> decode(
        const KeyedDecodingContainer &container, std::string_view key) requires Decodable<T>
    {
        return container.decodeIfPresent<T>(key);
    }
    static void encode(KeyedEncodingContainer &container, std::string_view key,
        const Nullable<T> &value) requires Encodable<T>
    {
        if (value)
            container.encode(key, *value);
        else
            container.encodeNil(key);
    }
};

// A field whose JSON key differs from its name, as a record lists it:
//   static constexpr mivora::RenamedKey codingKeys[] = {{"id", "_id"}};
struct RenamedKey
{
    std::string_view field;
    std::string_view key;
};

template<class T>
concept HasMemberDecode = requires(const Decoder &decoder)
{
    {
        T::decode(decoder)
        } -> std::convertible_to<T>;
};
// An encode of T's own (one inherited from a base would write only the base's fields).
template<class T>
concept HasMemberEncode = requires(const T &value, Encoder &encoder)
{
    value.encode(encoder);
}
&&std::is_same_v<decltype(&T::encode), void (T::*)(Encoder &) const>;
template<class T>
concept DescribedRecord = std::is_class_v<T> && boost::describe::has_describe_members<T>::value;

namespace detail {

template<class T>
using RecordMembers
    = boost::describe::describe_members<T, boost::describe::mod_public | boost::describe::mod_inherited>;
template<class T>
using OwnMembers = boost::describe::describe_members<T,
    boost::describe::mod_public | boost::describe::mod_protected | boost::describe::mod_private>;
template<class T> using DescribedBases = boost::describe::describe_bases<T, boost::describe::mod_any_access>;

template<class P> struct MemberType;
template<class C, class F> struct MemberType<F C::*>
{
    using type = F;
};
template<class D> using FieldType = typename MemberType<std::remove_cv_t<decltype(D::pointer)>>::type;

template<class T>
concept HasRenamedKeys = requires
{
    std::size(T::codingKeys);
    {
        T::codingKeys[0]
        } -> std::convertible_to<RenamedKey>;
};

// The key a field's own record (or one of its described bases) renames it to; empty when
// none does.
template<class T> constexpr std::string_view renamedKey(std::string_view field)
{
    if constexpr (HasRenamedKeys<T>) {
        for (const RenamedKey &renamed : T::codingKeys) {
            if (renamed.field == field)
                return renamed.key;
        }
    }
    std::string_view key;
    boost::mp11::mp_for_each<DescribedBases<T>>([&](auto base) {
        if (key.empty())
            key = renamedKey<typename decltype(base)::type>(field);
    });
    return key;
}

template<class T> constexpr std::string_view codingKey(std::string_view field)
{
    const std::string_view key = renamedKey<T>(field);
    return key.empty() ? field : key;
}

template<class T> constexpr bool renamedFieldsExist()
{
    if constexpr (HasRenamedKeys<T>) {
        for (const RenamedKey &renamed : T::codingKeys) {
            bool found = false;
            boost::mp11::mp_for_each<RecordMembers<T>>(
                [&](auto member) { found = found || renamed.field == decltype(member)::name; });
            if (!found)
                return false;
        }
    }
    return true;
}

template<class T> constexpr bool keysAreDistinct()
{
    constexpr std::size_t count = boost::mp11::mp_size<RecordMembers<T>>::value;
    std::array<std::string_view, count> keys {};
    std::size_t i = 0;
    boost::mp11::mp_for_each<RecordMembers<T>>(
        [&](auto member) { keys[i++] = codingKey<T>(decltype(member)::name); });
    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t b = a + 1; b < count; ++b) {
            if (keys[a] == keys[b])
                return false;
        }
    }
    return true;
}

constexpr std::size_t alignUp(std::size_t offset, std::size_t alignment)
{
    return (offset + alignment - 1) / alignment * alignment;
}

// The size T would have at most if its described bases and fields were all it holds
// (laid out in the order listed, with no tail padding reused).
template<class T> constexpr std::size_t describedSizeBound()
{
    std::size_t end = 0;
    bool dynamicBase = false;
    boost::mp11::mp_for_each<DescribedBases<T>>([&](auto base) {
        dynamicBase = dynamicBase || std::is_polymorphic_v<typename decltype(base)::type>;
    });
    if (std::is_polymorphic_v<T> && !dynamicBase)
        end = sizeof(void *);
    boost::mp11::mp_for_each<DescribedBases<T>>([&](auto base) {
        using Base = typename decltype(base)::type;
        if (!std::is_empty_v<Base>)
            end = alignUp(end, alignof(Base)) + sizeof(Base);
    });
    boost::mp11::mp_for_each<OwnMembers<T>>([&](auto member) {
        using Field = FieldType<decltype(member)>;
        end = alignUp(end, alignof(Field)) + sizeof(Field);
    });
    return alignUp(end, alignof(T));
}

// Whether every field of T is described: a plain aggregate's fields are counted
// (Boost.PFR); any other record must not be larger than its described parts.
template<class T> constexpr bool everyFieldDescribed()
{
    if constexpr (std::is_aggregate_v<T> && boost::mp11::mp_empty<DescribedBases<T>>::value)
        return boost::pfr::tuple_size_v<T> == boost::mp11::mp_size<OwnMembers<T>>::value;
    else
        return sizeof(T) <= describedSizeBound<T>();
}

template<class T> constexpr bool checkDescribedRecord()
{
    static_assert(everyFieldDescribed<T>(),
        "every field of a coded record must be listed in its BOOST_DESCRIBE_STRUCT or BOOST_DESCRIBE_CLASS, "
        "in declaration order, and so must its bases");
    static_assert(renamedFieldsExist<T>(), "codingKeys renames a field that the record does not describe");
    static_assert(keysAreDistinct<T>(), "two fields of the record are coded under one key");
    return true;
}

// A field name as a template argument, so that errors about the field name it.
template<std::size_t N> struct FieldName
{
    char text[N] {};
    constexpr FieldName(const char *name)
    {
        for (std::size_t i = 0; i + 1 < N; ++i)
            text[i] = name[i];
    }
};

template<class> inline constexpr bool dependentFalse = false;

// Instantiated for a field whose type has no coding: the error names the record, the
// field and its type.
template<class Record, FieldName Name, class Type> void fieldHasNoCoding()
{
    static_assert(dependentFalse<Type>,
        "a field has a type without coding (Coding<Type>, or FieldCoding for a field wrapper); the "
        "record, the field's name and its type are in the instantiation above");
}

// One field of a record read into its member or written from it. Not inlined into the
// records, so that each field type's code is made once per file (and the common types'
// once, in the library), not once per field.
template<DecodableField F>
[[gnu::noinline]] void decodeMember(const KeyedDecodingContainer &container, std::string_view key, F &field)
{
    field = FieldCoding<F>::decode(container, key);
}
template<EncodableField F>
[[gnu::noinline]] void encodeMember(KeyedEncodingContainer &container, std::string_view key, const F &field)
{
    FieldCoding<F>::encode(container, key, field);
}

// The common field types' coders are made once, in the library.
#define MIVORA_FIELD_CODERS(prefix, F)                                                                       \
    prefix template MIVORA_EXPORT void decodeMember<F>(                                                      \
        const KeyedDecodingContainer &, std::string_view, F &);                                              \
    prefix template MIVORA_EXPORT void encodeMember<F>(KeyedEncodingContainer &, std::string_view, const F &);
#define MIVORA_FIELD_CODERS_AND_OPTIONAL(prefix, F)                                                          \
    MIVORA_FIELD_CODERS(prefix, F)                                                                           \
    MIVORA_FIELD_CODERS(prefix, std::optional<F>)
MIVORA_FIELD_CODERS_AND_OPTIONAL(extern, QString)
MIVORA_FIELD_CODERS_AND_OPTIONAL(extern, bool)
MIVORA_FIELD_CODERS_AND_OPTIONAL(extern, int)
MIVORA_FIELD_CODERS_AND_OPTIONAL(extern, qint64)
MIVORA_FIELD_CODERS_AND_OPTIONAL(extern, double)
MIVORA_FIELD_CODERS_AND_OPTIONAL(extern, QUrl)
MIVORA_FIELD_CODERS_AND_OPTIONAL(extern, QDateTime)
MIVORA_FIELD_CODERS_AND_OPTIONAL(extern, JSON)
MIVORA_FIELD_CODERS_AND_OPTIONAL(extern, QList<QString>)
MIVORA_FIELD_CODERS(extern, Nullable<QString>)
MIVORA_FIELD_CODERS(extern, Nullable<JSON>)

template<class T, class D> constexpr void requireFieldCoding()
{
    constexpr std::size_t size = std::string_view(D::name).size() + 1;
    fieldHasNoCoding<T, FieldName<size>(D::name), FieldType<D>>();
}

} // namespace detail

// The fields of a described record read from the object at the decoder: each from its
// key (its name unless the record's codingKeys renames it) through its FieldCoding.
// A record that codes itself can call it for the described part of its work.
template<DescribedRecord T> T decodeFields(const Decoder &decoder)
{
    static_assert(detail::checkDescribedRecord<T>());
    const KeyedDecodingContainer container = decoder.container();
    T record {};
    boost::mp11::mp_for_each<detail::RecordMembers<T>>([&](auto member) {
        using D = decltype(member);
        using Field = detail::FieldType<D>;
        if constexpr (!DecodableField<Field>) {
            detail::requireFieldCoding<T, D>();
        } else {
            constexpr std::string_view key = detail::codingKey<T>(D::name);
            detail::decodeMember<Field>(container, key, record.*D::pointer);
        }
    });
    return record;
}

// The fields of a described record written into an object at the encoder, in the order
// they are listed (a base's first).
template<DescribedRecord T> void encodeFields(Encoder &encoder, const T &record)
{
    static_assert(detail::checkDescribedRecord<T>());
    KeyedEncodingContainer container = encoder.container();
    boost::mp11::mp_for_each<detail::RecordMembers<T>>([&](auto member) {
        using D = decltype(member);
        using Field = detail::FieldType<D>;
        if constexpr (!EncodableField<Field>) {
            detail::requireFieldCoding<T, D>();
        } else {
            constexpr std::string_view key = detail::codingKey<T>(D::name);
            detail::encodeMember<Field>(container, key, record.*D::pointer);
        }
    });
}

// Records: their own decode/encode where they declare one, else their field list.
template<class T>
requires(!std::is_enum_v<T>)
    && (HasMemberDecode<T> || HasMemberEncode<T> || DescribedRecord<T>)struct Coding<T>
{
    static T decode(const Decoder &decoder) requires(HasMemberDecode<T> || DescribedRecord<T>)
    {
        if constexpr (HasMemberDecode<T>)
            return T::decode(decoder);
        else
            return decodeFields<T>(decoder);
    }
    static void encode(Encoder &encoder, const T &value) requires(HasMemberEncode<T> || DescribedRecord<T>)
    {
        if constexpr (HasMemberEncode<T>)
            value.encode(encoder);
        else
            encodeFields(encoder, value);
    }
};

// ---- class hierarchies -------------------------------------------------------------

// A family of records told apart by one member (the discriminator, e.g. "type"): which
// function reads the object for each value of that member. Declared next to the family's
// base class as a function found by argument-dependent lookup:
//   constexpr auto codingFamily(const BaseAttachment *)
//   {
//       using enum AttachType;
//       return mivora::family<std::shared_ptr<BaseAttachment>, AttachType>(
//           "type", {{image, mivora::decodeAs<ImageAttachment>}, {file, mivora::decodeAs<FileAttachment>}});
//   }
// Decoding std::shared_ptr<BaseAttachment> then reads the "type" member as an AttachType
// and the whole object as the class of that case; encoding calls the object's (virtual)
// encode, so each class of a family that adds fields declares its own.
template<class T> struct DecodeAs
{
};
template<class T> inline constexpr DecodeAs<T> decodeAs {};

namespace detail {
template<class Result, class T> Result decodeShared(const Decoder &decoder)
{
    return Result(std::make_shared<T>(Coding<T>::decode(decoder)));
}
} // namespace detail

template<class Result, class Key> struct FamilyCase
{
    constexpr FamilyCase(Key key, Result (*decode)(const Decoder &))
        : key(key)
        , decode(decode)
    { }
    // The case read as a T, shared.
    template<class T>
    constexpr FamilyCase(Key key, DecodeAs<T>)
        : key(key)
        , decode(&detail::decodeShared<Result, T>)
    { }

    Key key;
    Result (*decode)(const Decoder &);
};

namespace detail {
MIVORA_EXPORT std::optional<std::string_view> stringMember(
    const KeyedDecodingContainer &container, std::string_view key);
[[noreturn]] MIVORA_EXPORT void throwNoFamilyCase(
    const KeyedDecodingContainer &container, std::string_view key);
} // namespace detail

template<class Result, class Key, std::size_t N> struct Family
{
    std::string_view key;
    std::array<FamilyCase<Result, Key>, N> cases;
    // Reads the object when the discriminator is missing, unreadable or names no case;
    // without one, those are errors (keyNotFound, the key's own error, dataCorrupted).
    Result (*fallback)(const Decoder &) = nullptr;

    Result decode(const Decoder &decoder) const
    {
        if (fallback && !decoder.value().is_object())
            return fallback(decoder);
        const KeyedDecodingContainer container = decoder.container();
        std::optional<Key> value;
        if (!fallback) {
            value = readKey(container);
        } else if (container.contains(key)) {
            try {
                value = readKey(container);
            } catch (const DecodingError &) { }
        }
        if (value) {
            for (const FamilyCase<Result, Key> &c : cases) {
                if (c.key == *value)
                    return c.decode(decoder);
            }
        }
        if (fallback)
            return fallback(decoder);
        detail::throwNoFamilyCase(container, key);
    }

private:
    std::optional<Key> readKey(const KeyedDecodingContainer &container) const
    {
        if constexpr (std::is_same_v<Key, std::string_view>)
            return detail::stringMember(container, key);
        else
            return container.decode<Key>(key);
    }
};

template<class Result, class Key, std::size_t N>
constexpr Family<Result, Key, N> family(std::string_view key, const FamilyCase<Result, Key> (&cases)[N],
    Result (*fallback)(const Decoder &) = nullptr)
{
    return Family<Result, Key, N> {key, std::to_array(cases), fallback};
}

namespace detail {
template<class T>
concept HasCodingFamily = requires(const Decoder &decoder)
{
    {
        codingFamily(static_cast<const T *>(nullptr)).decode(decoder)
        } -> std::same_as<std::shared_ptr<T>>;
};
} // namespace detail

// Records held by reference (class hierarchies): decoding goes through the base's family
// when it declares one, else reads a T; encoding calls the object's own (virtual) encode;
// null encodes as null.
template<class T> struct Coding<std::shared_ptr<T>>
{
    static std::shared_ptr<T> decode(const Decoder &decoder) requires(
        Decodable<T> || detail::HasCodingFamily<T>)
    {
        if constexpr (detail::HasCodingFamily<T>) {
            static constexpr auto family = codingFamily(static_cast<const T *>(nullptr));
            return family.decode(decoder);
        } else {
            return std::make_shared<T>(Coding<T>::decode(decoder));
        }
    }
    static void encode(Encoder &encoder, const std::shared_ptr<T> &value) requires Encodable<T>
    {
        if (value)
            Coding<T>::encode(encoder, *value);
        else
            encoder.target() = nullptr;
    }
};

} // namespace mivora
