#pragma once

#include "core/Export.h"
#include "json/AnyValue.h"

namespace mivora {

// A value of any shape read from JSON and kept as plain Qt values (see
// detail::AnyValue::decodeValue).
//
// Equality: two nulls, two absent values, the same native type with equal values, lists
// or maps whose every element is itself an AnyDecodable. Decoded non-empty arrays and
// objects hold plain values, so they compare unequal even to themselves; the hash feeds
// only what equality compares. Immutable; any thread.
class MIVORA_EXPORT AnyDecodable : public detail::AnyValue
{
public:
    AnyDecodable() = default;
    AnyDecodable(std::nullopt_t) { }
    explicit AnyDecodable(const QVariant &value)
        : AnyValue(value)
    { }

    static AnyDecodable decode(const Decoder &decoder) { return AnyDecodable(decodeValue(decoder)); }

    QString description() const { return describe(); }
    // "AnyDecodable(" + the held value's debug text + ")".
    QString debugDescription() const { return debugDescribe("AnyDecodable"); }

    friend MIVORA_EXPORT bool operator==(const AnyDecodable &a, const AnyDecodable &b);
    friend bool operator!=(const AnyDecodable &a, const AnyDecodable &b) { return !(a == b); }
};

MIVORA_EXPORT size_t qHash(const AnyDecodable &value, size_t seed = 0);

} // namespace mivora

Q_DECLARE_METATYPE(mivora::AnyDecodable)
