#pragma once

#include "core/Export.h"
#include "json/AnyDecodable.h"
#include "json/AnyEncodable.h"

namespace mivora {

// A free-form value that is read and written again: decoded as AnyDecodable decodes,
// encoded as AnyEncodable encodes, so a JSON value read into it writes back the same
// value. Its constructors are those of detail::AnyValue.
//
// Equality: two absent values; the same native type with equal values; lists or maps
// whose every element is an AnyCodable, element-wise; then two maps or two lists of plain
// values compared deeply with numbers by value (1 equals 1.0 inside them, and true equals
// 1); two nulls. The hash feeds only the native values, so values equal by the deep rules
// hash alike. Immutable; any thread.
class MIVORA_EXPORT AnyCodable : public detail::AnyValue
{
public:
    using AnyValue::AnyValue;
    AnyCodable(const AnyEncodable &value)
        : AnyValue(value)
    { }

    static AnyCodable fromArrayLiteral(std::initializer_list<AnyCodable> elements);
    static AnyCodable fromDictionaryLiteral(std::initializer_list<std::pair<QString, AnyCodable>> members);

    static AnyCodable decode(const Decoder &decoder) { return AnyCodable(decodeValue(decoder)); }
    void encode(Encoder &encoder) const { encodeValue(encoder); }

    QString description() const { return describe(); }
    // "AnyCodable(" + the held value's debug text + ")".
    QString debugDescription() const { return debugDescribe("AnyCodable"); }

    friend MIVORA_EXPORT bool operator==(const AnyCodable &a, const AnyCodable &b);
    friend bool operator!=(const AnyCodable &a, const AnyCodable &b) { return !(a == b); }
};

MIVORA_EXPORT size_t qHash(const AnyCodable &value, size_t seed = 0);

} // namespace mivora

Q_DECLARE_METATYPE(mivora::AnyCodable)
