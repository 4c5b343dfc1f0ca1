#pragma once

#include "core/Export.h"
#include "json/Coding.h"

#include <QString>
#include <QVariant>

#include <concepts>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace mivora::detail {

// The core of the type-erased values AnyEncodable, AnyDecodable and AnyCodable: the held
// Qt value and, for a value given as a record, how to encode it; their constructors,
// literal builders, encoding, decoding and texts. Immutable; any thread.
class MIVORA_EXPORT AnyValue
{
public:
    using EncodeFunction = std::function<void(Encoder &)>;

    // The absent value (encodes as null).
    AnyValue() = default;
    AnyValue(std::nullopt_t) { }
    AnyValue(const QVariant &value)
        : m_value(value)
    { }
    // The null object (encodes as null).
    AnyValue(std::nullptr_t);
    // Literal-like forms: an integer is an Int (qlonglong).
    AnyValue(bool value);
    AnyValue(int value);
    AnyValue(qint64 value);
    AnyValue(double value);
    AnyValue(const char *utf8);
    AnyValue(const QString &value);
    // Any other value with a JSON form (a record, a list of records, ...).
    template<class T>
    requires(!std::derived_from<T, AnyValue> && !std::same_as<T, QVariant> && Encodable<T>)
        AnyValue(const T &value)
        : m_value(QVariant::fromValue(value))
        , m_encode(std::make_shared<const EncodeFunction>(
              [value](Encoder &encoder) { Coding<T>::encode(encoder, value); }))
    { }
    // The value, or the absent value.
    template<class T> AnyValue(const std::optional<T> &value)
    {
        if (value)
            *this = AnyValue(*value);
    }

    const QVariant &value() const { return m_value; }

protected:
    // A list of the elements' held values (an element that encodes a record is kept
    // whole).
    template<class W> static QVariant arrayOf(std::initializer_list<W> elements);
    // A map of the members' held values; a repeated key keeps its first value.
    template<class W> static QVariant dictionaryOf(std::initializer_list<std::pair<QString, W>> members);

    // Tests the held value in order: null, absent, bool, the integers, float, double,
    // QString, JSONNumber (0 and 1 as Booleans), QDateTime (by the encoder's date
    // strategy), QUrl, lists and text-keyed maps (each element wrapped and encoded
    // alike), then any value with a JSON form; anything else fails with EncodingError
    // "AnyEncodable value cannot be encoded".
    void encodeValue(Encoder &encoder) const;
    // Null as std::nullptr_t, true/false as bool, a whole number as qlonglong (qulonglong
    // above the signed range), any other number as double, text as QString, arrays and
    // objects as QVariantList and QVariantMap of such values.
    static QVariant decodeValue(const Decoder &decoder);

    // "nil" for the absent value, else the held value's text.
    QString describe() const;
    // typeName + "(" + the held value's debug text + ")".
    QString debugDescribe(const char *typeName) const;

    QVariant m_value;
    std::shared_ptr<const EncodeFunction> m_encode;
};

} // namespace mivora::detail
