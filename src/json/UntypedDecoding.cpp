/*
 * Turns free-form JSON objects and arrays into QVariantMap and QVariantList. Object reads end in
 * mapOf and list reads in the loop over an unkeyed container, both converting through
 * detail::variantOf with the same rules. The IfPresent forms look the member up first and return
 * nullopt instead of failing on an absent one.
 */
#include "json/UntypedDecoding.h"

#include "json/JSONVariant_p.h"

namespace mivora {

namespace {

namespace bj = boost::json;

// In objects a number is an integer whenever it reads as one; in arrays every number is a
// double. Nulls are left out.
constexpr detail::VariantRules untypedRules {
    detail::VariantNumbers::signedFirst, detail::VariantNumbers::doubles, false};

QVariantMap mapOf(const bj::value &object)
{
    return detail::variantOf(object, untypedRules).toMap();
}

} // namespace

QVariantMap decodeUntypedDictionary(const KeyedDecodingContainer &container)
{
    return mapOf(container.positionDecoder().value());
}

QVariantMap decodeUntypedDictionary(const KeyedDecodingContainer &container, std::string_view key)
{
    return decodeUntypedDictionary(container.nestedContainer(key));
}

std::optional<QVariantMap> decodeUntypedDictionaryIfPresent(
    const KeyedDecodingContainer &container, std::string_view key)
{
    const bj::value *member = container.find(key);
    // Tested before converting, because toMap() on a QVariant that holds no map gives an empty
    // map, which would pass for an empty object.
    if (!member || !member->is_object())
        return std::nullopt;
    return mapOf(*member);
}

QVariantList decodeUntypedList(const KeyedDecodingContainer &container, std::string_view key)
{
    UnkeyedDecodingContainer nested = container.nestedUnkeyedContainer(key);
    return decodeUntypedList(nested);
}

std::optional<QVariantList> decodeUntypedListIfPresent(
    const KeyedDecodingContainer &container, std::string_view key)
{
    const bj::value *member = container.find(key);
    // A member of another kind goes on to the throwing overload, so a wrong type is not reported
    // as absent.
    if (!member || member->is_null())
        return std::nullopt;
    return decodeUntypedList(container, key);
}

QVariantList decodeUntypedList(UnkeyedDecodingContainer &container)
{
    QVariantList list;
    // Starts at the container's current position: with 1, null, "a" left, the list becomes 1.0,
    // "a".
    while (!container.isAtEnd()) {
        if (container.decodeNil())
            continue;
        const Decoder element = container.decoder();
        list.append(detail::variantOf(element.value(), untypedRules, true));
    }
    return list;
}

QVariantMap decodeUntypedDictionary(UnkeyedDecodingContainer &container)
{
    return decodeUntypedDictionary(container.nestedContainer());
}

} // namespace mivora
