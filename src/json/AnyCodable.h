#pragma once

#include "core/Export.h"
#include "json/AnyDecodable.h"
#include "json/AnyEncodable.h"

namespace mivora {

// A free-form value that is read and written again: decoded as AnyDecodable decodes,
// encoded as AnyEncodable encodes, so a JSON value read into it writes back the same
// value.
//
// Equality: two absent values; the same native type with equal values; lists or maps
// whose every element is an AnyCodable, element-wise; then two maps or two lists of plain
// values compared deeply with numbers by value (1 equals 1.0 inside them, and true equals
// 1); two nulls. The hash feeds only the native values and lists/maps of AnyCodable, so
// values equal by the deep rules hash alike. Immutable; any thread.
class MIVORA_EXPORT AnyCodable
{
public:
    AnyCodable() = default;
    AnyCodable(std::nullopt_t) { }
    AnyCodable(const QVariant &value)
        : m_value(value)
    { }
    AnyCodable(std::nullptr_t);
    AnyCodable(bool value);
    AnyCodable(int value);
    AnyCodable(qint64 value);
    AnyCodable(double value);
    AnyCodable(const char *utf8);
    AnyCodable(const QString &value);
    template<class T>
    requires(
        !std::is_same_v<T,
            AnyEncodable> && !std::is_same_v<T, AnyCodable> && !std::is_same_v<T, AnyDecodable> && !std::is_same_v<T, QVariant> && Encodable<T>)
        AnyCodable(const T &value)
        : AnyCodable(AnyEncodable(value))
    { }
    AnyCodable(const AnyEncodable &value)
        : m_value(value.m_value)
        , m_encode(value.m_encode)
    { }

    static AnyCodable fromArrayLiteral(std::initializer_list<AnyCodable> elements);
    static AnyCodable fromDictionaryLiteral(std::initializer_list<std::pair<QString, AnyCodable>> members);

    static AnyCodable decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

    const QVariant &value() const { return m_value; }
    QString description() const;
    // "AnyCodable(" + the held value's debug text + ")".
    QString debugDescription() const;

    friend MIVORA_EXPORT bool operator==(const AnyCodable &a, const AnyCodable &b);
    friend bool operator!=(const AnyCodable &a, const AnyCodable &b) { return !(a == b); }

private:
    QVariant m_value;
    std::shared_ptr<const AnyEncodable::EncodeFunction> m_encode;
};

MIVORA_EXPORT size_t qHash(const AnyCodable &value, size_t seed = 0);

} // namespace mivora

Q_DECLARE_METATYPE(mivora::AnyCodable)
