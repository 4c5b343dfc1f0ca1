#pragma once

#include "core/Export.h"
#include "json/Coding.h"

#include <QVariant>

#include <optional>

namespace mivora {

// A value of any shape read from JSON and kept as plain Qt values: null as std::nullptr_t,
// true/false as bool, an integer as qlonglong (qulonglong above the signed range), any
// other number as double, text as QString, arrays as QVariantList and objects as
// QVariantMap of such values.
//
// Equality: two nulls, two absent values, the same native type with equal values, lists
// or maps whose every element is itself an AnyDecodable. Decoded non-empty arrays and
// objects hold plain values, so they compare unequal even to themselves; the hash feeds
// only what equality compares. Immutable; any thread.
class MIVORA_EXPORT AnyDecodable
{
public:
    AnyDecodable() = default;
    AnyDecodable(std::nullopt_t) { }
    explicit AnyDecodable(const QVariant &value)
        : m_value(value)
    { }

    static AnyDecodable decode(const Decoder &decoder);

    const QVariant &value() const { return m_value; }
    QString description() const;
    // "AnyDecodable(" + the held value's debug text + ")".
    QString debugDescription() const;

    friend MIVORA_EXPORT bool operator==(const AnyDecodable &a, const AnyDecodable &b);
    friend bool operator!=(const AnyDecodable &a, const AnyDecodable &b) { return !(a == b); }

private:
    QVariant m_value;
};

MIVORA_EXPORT size_t qHash(const AnyDecodable &value, size_t seed = 0);

namespace detail {
// The decoding of Any values, shared with AnyCodable. Throws dataCorrupted "AnyDecodable
// value cannot be decoded" for a value none of the attempts reads.
MIVORA_EXPORT QVariant decodeAnyValue(const Decoder &decoder);
} // namespace detail

} // namespace mivora

Q_DECLARE_METATYPE(mivora::AnyDecodable)
