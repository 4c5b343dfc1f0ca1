#pragma once

// The coding layer: how values of each type are read from and written to JSON.
//
// A wire record takes one of two forms:
// - Its JSON keys equal its field names: declare the field list once after the type,
//   BOOST_DESCRIBE_STRUCT(Record, (), (a, b, c)) (BOOST_DESCRIBE_CLASS for classes with
//   bases). std::optional fields are read with decodeIfPresent (missing or null gives
//   nothing) and left out when absent; every other field is required.
// - Otherwise it writes `static Record decode(const Decoder &)` and/or
//   `void encode(Encoder &) const` itself, with the containers of json/Decoder.h and
//   json/Encoder.h and the lenient helpers of json/LenientCoding.h.
// Enumerations coded as their raw value text specialise EnumCoding (see below).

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
#include <boost/describe/members.hpp>
#include <boost/describe/modifiers.hpp>
#include <boost/mp11/algorithm.hpp>

#include <concepts>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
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
    UnkeyedDecodingContainer container = decoder.unkeyedContainer();
    List list;
    list.reserve(container.count());
    while (!container.isAtEnd())
        list.push_back(container.decode<typename List::value_type>());
    return list;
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

// Specialise for an enumeration coded as its raw value text:
//   template<> struct mivora::EnumCoding<MsgBound> {
//       static QString toString(MsgBound value);
//       static std::optional<MsgBound> fromString(const QString &text);
//   };
// fromString must not keep the text it is given. A text that names no case is dataCorrupted ("Cannot
// initialize MsgBound from invalid String value x"). For an enumeration that keeps unknown texts, use
// OpenEnum.
template<class E> struct EnumCoding;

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
// Calls f with the string at the decoder as a QString; short ASCII texts are handed over
// without a heap copy, so f must not keep the QString.
MIVORA_EXPORT bool withTransientString(const Decoder &decoder, const std::function<bool(const QString &)> &f);
} // namespace detail

template<class E>
requires CodableEnum<E>
struct Coding<E>
{
    static E decode(const Decoder &decoder)
    {
        std::optional<E> value;
        if (detail::withTransientString(decoder, [&value](const QString &text) {
                value = EnumCoding<E>::fromString(text);
                return value.has_value();
            }))
            return *value;
        decoder.throwDataCorrupted(QStringLiteral("Cannot initialize %1 from invalid String value %2")
                                       .arg(detail::typeName<E>(), detail::decodeString(decoder)));
    }
    static void encode(Encoder &encoder, E value)
    {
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

template<class T>
concept HasMemberDecode = requires(const Decoder &decoder)
{
    {
        T::decode(decoder)
        } -> std::convertible_to<T>;
};
template<class T>
concept HasMemberEncode = requires(const T &value, Encoder &encoder)
{
    value.encode(encoder);
};
template<class T>
concept DescribedRecord = std::is_class_v<T> && boost::describe::has_describe_members<T>::value;

namespace detail {

template<class T>
using RecordMembers
    = boost::describe::describe_members<T, boost::describe::mod_public | boost::describe::mod_inherited>;

template<class T> T decodeDescribed(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    T record {};
    boost::mp11::mp_for_each<RecordMembers<T>>([&](auto member) {
        using Field = std::remove_cvref_t<decltype(record.*member.pointer)>;
        if constexpr (IsOptional<Field>::value)
            record.*member.pointer = container.decodeIfPresent<typename Field::value_type>(member.name);
        else
            record.*member.pointer = container.decode<Field>(member.name);
    });
    return record;
}

template<class T> void encodeDescribed(Encoder &encoder, const T &record)
{
    KeyedEncodingContainer container = encoder.container();
    boost::mp11::mp_for_each<RecordMembers<T>>([&](auto member) {
        using Field = std::remove_cvref_t<decltype(record.*member.pointer)>;
        if constexpr (IsOptional<Field>::value)
            container.encodeIfPresent(member.name, record.*member.pointer);
        else
            container.encode(member.name, record.*member.pointer);
    });
}

} // namespace detail

// Records: their own decode/encode where they write one, else their field list.
template<class T>
requires(!std::is_enum_v<T>)
    && (HasMemberDecode<T> || HasMemberEncode<T> || DescribedRecord<T>)struct Coding<T>
{
    static T decode(const Decoder &decoder) requires(HasMemberDecode<T> || DescribedRecord<T>)
    {
        if constexpr (HasMemberDecode<T>)
            return T::decode(decoder);
        else
            return detail::decodeDescribed<T>(decoder);
    }
    static void encode(Encoder &encoder, const T &value) requires(HasMemberEncode<T> || DescribedRecord<T>)
    {
        if constexpr (HasMemberEncode<T>)
            value.encode(encoder);
        else
            detail::encodeDescribed(encoder, value);
    }
};

// Records held by reference (class hierarchies): encoding calls the object's own
// (virtual) encode; null encodes as null.
template<class T> struct Coding<std::shared_ptr<T>>
{
    static std::shared_ptr<T> decode(const Decoder &decoder) requires Decodable<T>
    {
        return std::make_shared<T>(Coding<T>::decode(decoder));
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
