#pragma once

#include "core/Export.h"
#include "json/Coding.h"

#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace mivora {

class AnyCodable;
class AnyDecodable;

// A value whose type is known only when it is encoded, held as a QVariant.
//
// Encoding tests the held value in this order: null (std::nullptr_t), the absent value (an
// invalid QVariant), bool, the integers (qlonglong is Int; signed char, short, int and
// long the fixed widths; their unsigned kinds), float, double, QString, JSONNumber (0 and 1
// as Booleans), QDateTime (by the encoder's date strategy), QUrl, lists (QVariantList,
// QStringList: each element wrapped and encoded alike), maps with text keys (QVariantMap,
// QVariantHash), then any value with a JSON form (JSON, QByteArray, a record given to the
// constructor); anything else fails with EncodingError "AnyEncodable value cannot be
// encoded".
//
// Equality: two absent values; the same native type with equal values; lists or maps
// whose every element is itself an AnyEncodable, compared element-wise. Anything else is
// unequal (also a non-empty list of plain values to itself). The hash feeds only what
// equality compares. Immutable; any thread.
class MIVORA_EXPORT AnyEncodable
{
public:
    using EncodeFunction = std::function<void(Encoder &)>;

    // The absent value (encodes as null).
    AnyEncodable() = default;
    AnyEncodable(std::nullopt_t) { }
    AnyEncodable(const QVariant &value);
    // The null object (encodes as null; unlike the absent value, never equal to anything).
    AnyEncodable(std::nullptr_t);
    // Literal-like forms: an integer is an Int (qlonglong).
    AnyEncodable(bool value);
    AnyEncodable(int value);
    AnyEncodable(qint64 value);
    AnyEncodable(double value);
    AnyEncodable(const char *utf8);
    AnyEncodable(const QString &value);
    // Any other value with a JSON form (a record, a list of records, ...).
    template<class T>
    requires(
        !std::is_same_v<T,
            AnyEncodable> && !std::is_same_v<T, AnyCodable> && !std::is_same_v<T, AnyDecodable> && !std::is_same_v<T, QVariant> && Encodable<T>)
        AnyEncodable(const T &value)
        : m_value(QVariant::fromValue(value))
        , m_encode(std::make_shared<const EncodeFunction>(
              [value](Encoder &encoder) { Coding<T>::encode(encoder, value); }))
    { }
    template<class T> AnyEncodable(const std::optional<T> &value)
    {
        if (value)
            *this = AnyEncodable(*value);
    }

    // A list of the elements' held values.
    static AnyEncodable fromArrayLiteral(std::initializer_list<AnyEncodable> elements);
    // A map of the values' held values; a repeated key keeps its first value.
    static AnyEncodable fromDictionaryLiteral(
        std::initializer_list<std::pair<QString, AnyEncodable>> members);

    const QVariant &value() const { return m_value; }

    void encode(Encoder &encoder) const;

    // "nil" for the absent value, else the held value's text.
    QString description() const;
    // "AnyEncodable(" + the held value's debug text + ")".
    QString debugDescription() const;

    friend MIVORA_EXPORT bool operator==(const AnyEncodable &a, const AnyEncodable &b);
    friend bool operator!=(const AnyEncodable &a, const AnyEncodable &b) { return !(a == b); }

private:
    friend class AnyCodable;
    QVariant m_value;
    std::shared_ptr<const EncodeFunction> m_encode;
};

MIVORA_EXPORT size_t qHash(const AnyEncodable &value, size_t seed = 0);

namespace detail {
// The encoding of Any values, shared with AnyCodable.
MIVORA_EXPORT void encodeAnyValue(
    Encoder &encoder, const QVariant &value, const std::function<void(Encoder &)> *encode);
} // namespace detail

} // namespace mivora

Q_DECLARE_METATYPE(mivora::AnyEncodable)
