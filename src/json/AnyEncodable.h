#pragma once

#include "core/Export.h"
#include "json/AnyValue.h"

#include <initializer_list>
#include <utility>

namespace mivora {

// A value whose type is known only when it is encoded, held as a QVariant; its
// constructors are those of detail::AnyValue, its encoding detail::AnyValue::encodeValue.
//
// Equality: two absent values; the same native type with equal values; lists or maps
// whose every element is itself an AnyEncodable, compared element-wise. Anything else is
// unequal (also a non-empty list of plain values to itself, and the null object to
// itself). The hash feeds only what equality compares. Immutable; any thread.
class MIVORA_EXPORT AnyEncodable : public detail::AnyValue
{
public:
    using AnyValue::AnyValue;

    // A list of the elements' held values.
    static AnyEncodable fromArrayLiteral(std::initializer_list<AnyEncodable> elements);
    // A map of the values' held values; a repeated key keeps its first value.
    static AnyEncodable fromDictionaryLiteral(
        std::initializer_list<std::pair<QString, AnyEncodable>> members);

    void encode(Encoder &encoder) const { encodeValue(encoder); }

    // "nil" for the absent value, else the held value's text.
    QString description() const { return describe(); }
    // "AnyEncodable(" + the held value's debug text + ")".
    QString debugDescription() const { return debugDescribe("AnyEncodable"); }

    friend MIVORA_EXPORT bool operator==(const AnyEncodable &a, const AnyEncodable &b);
    friend bool operator!=(const AnyEncodable &a, const AnyEncodable &b) { return !(a == b); }
};

MIVORA_EXPORT size_t qHash(const AnyEncodable &value, size_t seed = 0);

} // namespace mivora

Q_DECLARE_METATYPE(mivora::AnyEncodable)
