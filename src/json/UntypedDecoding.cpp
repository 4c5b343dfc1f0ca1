#include "json/UntypedDecoding.h"

#include <cmath>

namespace mivora {

namespace {

namespace bj = boost::json;

QVariantList listOf(const bj::array &array);

QVariantMap mapOf(const bj::object &object)
{
    QVariantMap map;
    for (const bj::key_value_pair &member : object) {
        const QString key = QString::fromUtf8(member.key().data(), qsizetype(member.key().size()));
        const bj::value &value = member.value();
        switch (value.kind()) {
        case bj::kind::bool_:
            map.insert(key, value.get_bool());
            break;
        case bj::kind::string:
            map.insert(
                key, QString::fromUtf8(value.get_string().data(), qsizetype(value.get_string().size())));
            break;
        case bj::kind::int64:
            map.insert(key, qlonglong(value.get_int64()));
            break;
        case bj::kind::uint64:
            map.insert(key, double(value.get_uint64()));
            break;
        case bj::kind::double_: {
            const double d = value.get_double();
            if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
                map.insert(key, qlonglong(d));
            else
                map.insert(key, d);
            break;
        }
        case bj::kind::object:
            map.insert(key, mapOf(value.get_object()));
            break;
        case bj::kind::array:
            map.insert(key, listOf(value.get_array()));
            break;
        case bj::kind::null:
            break;
        }
    }
    return map;
}

QVariant elementOf(const bj::value &value)
{
    switch (value.kind()) {
    case bj::kind::bool_:
        return value.get_bool();
    case bj::kind::int64:
    case bj::kind::uint64:
    case bj::kind::double_:
        return JSONNumber::fromValue(value)->doubleValue();
    case bj::kind::string:
        return QString::fromUtf8(value.get_string().data(), qsizetype(value.get_string().size()));
    case bj::kind::object:
        return mapOf(value.get_object());
    case bj::kind::array:
        return listOf(value.get_array());
    case bj::kind::null:
        break;
    }
    return {};
}

QVariantList listOf(const bj::array &array)
{
    QVariantList list;
    list.reserve(qsizetype(array.size()));
    for (const bj::value &element : array) {
        if (!element.is_null())
            list.append(elementOf(element));
    }
    return list;
}

} // namespace

QVariantMap decodeUntypedDictionary(const KeyedDecodingContainer &container)
{
    return mapOf(container.positionDecoder().value().get_object());
}

QVariantMap decodeUntypedDictionary(const KeyedDecodingContainer &container, std::string_view key)
{
    return decodeUntypedDictionary(container.nestedContainer(key));
}

std::optional<QVariantMap> decodeUntypedDictionaryIfPresent(
    const KeyedDecodingContainer &container, std::string_view key)
{
    const bj::value *member = container.find(key);
    if (!member || !member->is_object())
        return std::nullopt;
    return mapOf(member->get_object());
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
    if (!member || member->is_null())
        return std::nullopt;
    return decodeUntypedList(container, key);
}

QVariantList decodeUntypedList(UnkeyedDecodingContainer &container)
{
    QVariantList list;
    while (!container.isAtEnd()) {
        if (container.decodeNil())
            continue;
        const Decoder element = container.decoder();
        list.append(elementOf(element.value()));
    }
    return list;
}

QVariantMap decodeUntypedDictionary(UnkeyedDecodingContainer &container)
{
    return decodeUntypedDictionary(container.nestedContainer());
}

} // namespace mivora
