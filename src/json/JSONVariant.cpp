// The Qt value bridge of JSON values and the library's one conversion of JSON payloads
// into Qt values.

#include "json/JSON.h"

#include "json/JSONVariant_p.h"
#include "json/JSON_p.h"

#include <cmath>

namespace mivora {

namespace bj = boost::json;
using detail::toQString;
using detail::toUtf8View;
using detail::Utf8Key;

namespace {

// A double that stands for a whole number exactly. The parser keeps every whole number of
// the 64-bit range that a double cannot hold exactly as an integer, so a whole double
// from 2^53 up is a rounded fraction or lies outside that range.
bool isExactWholeDouble(double d)
{
    // Accepts 3.0 and refuses 0.5 and 2^53. NaN fails the first test, and infinity passes it but
    // fails the second.
    return std::trunc(d) == d && std::fabs(d) < 0x1p53;
}

QVariant numberVariant(const bj::value &value, detail::VariantNumbers rule)
{
    using detail::VariantNumbers;
    // Expects a numeric value, which variantOf() ensures by calling only for the three number
    // kinds. Rules that find no exact integer leave the switch and give a double.
    switch (rule) {
    case VariantNumbers::asStored:
        if (value.is_int64())
            return qlonglong(value.get_int64());
        if (value.is_uint64())
            return qulonglong(value.get_uint64());
        return value.get_double();
    // 5.0 becomes a qlonglong 5, 18446744073709551615 a qulonglong, and 1.5 stays a double.
    case VariantNumbers::integersFirst:
        if (const std::optional<qint64> n = detail::exactInt64(value))
            return qlonglong(*n);
        if (const std::optional<quint64> n = detail::exactUInt64(value))
            return qulonglong(*n);
        break;
    // Without an unsigned step, a number above the qint64 maximum becomes a double and may lose
    // digits.
    case VariantNumbers::signedFirst:
        if (const std::optional<qint64> n = detail::exactInt64(value))
            return qlonglong(*n);
        break;
    case VariantNumbers::doubles:
        break;
    }
    return JSONNumber::fromValue(value)->doubleValue();
}

// Converts a Qt value into a JSON payload; sets supported to false for a value of no JSON
// kind (which becomes null).
bj::value fromVariant(const QVariant &variant, bool &supported)
{
    // The flag is only ever cleared, never set back to true, so one unsupported value at any depth
    // marks the whole call. The caller must start it as true.
    const QMetaType type = variant.metaType();
    switch (type.id()) {
    // An invalid QVariant and a held nullptr both count as a proper JSON null and leave the flag
    // alone.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::Bool:
        return variant.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        return variant.toLongLong();
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        // Going through JSONNumber stores an unsigned value as int64 when it fits, the same kind a
        // signed input gets.
        return JSONNumber::fromUInt(variant.toULongLong()).toValue();
    case QMetaType::Double:
        return variant.toDouble();
    case QMetaType::Float:
        return JSONNumber::fromFloat(variant.toFloat()).toValue();
    case QMetaType::QString: {
        // The named array keeps the bytes alive while bj::string copies them from the view.
        const QByteArray utf8 = variant.toString().toUtf8();
        return bj::string(toUtf8View(utf8));
    }
    case QMetaType::QStringList: {
        const QStringList list = variant.toStringList();
        bj::array array;
        array.reserve(size_t(list.size()));
        for (const QString &s : list)
            array.emplace_back(bj::string(toUtf8View(s.toUtf8())));
        return array;
    }
    case QMetaType::QVariantList: {
        const QVariantList list = variant.toList();
        bj::array array;
        array.reserve(size_t(list.size()));
        // An unsupported element leaves a null in its place, so the positions of the others do not
        // shift.
        for (const QVariant &element : list)
            array.push_back(fromVariant(element, supported));
        return array;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = variant.toMap();
        bj::object object;
        object.reserve(size_t(map.size()));
        // The Utf8Key temporary lives until the end of the statement, so its view stays valid
        // while the object copies the key.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert_or_assign(Utf8Key(it.key()).view, fromVariant(it.value(), supported));
        return object;
    }
    case QMetaType::QVariantHash: {
        const QVariantHash map = variant.toHash();
        bj::object object;
        object.reserve(size_t(map.size()));
        // QHash iterates in no fixed order, so the member order of the resulting object can vary;
        // a QVariantMap gives sorted keys.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert_or_assign(Utf8Key(it.key()).view, fromVariant(it.value(), supported));
        return object;
    }
    default:
        break;
    }
    // These types have no built-in type id to use as a case label, so they are compared as
    // QMetaType after the switch.
    if (type == QMetaType::fromType<JSON>())
        return variant.value<JSON>().rawValue();
    if (type == QMetaType::fromType<JSONNumber>())
        return variant.value<JSONNumber>().toValue();
    // The explicit storage pointer puts the copy on the default heap, whichever memory resource
    // the source tree uses.
    if (type == QMetaType::fromType<bj::value>())
        return bj::value(*static_cast<const bj::value *>(variant.constData()), bj::storage_ptr());
    supported = false;
    return nullptr;
}

} // namespace

// ---- the conversion --------------------------------------------------------------------

std::optional<qint64> detail::exactInt64(const bj::value &value)
{
    if (value.is_int64())
        return value.get_int64();
    if (value.is_double() && isExactWholeDouble(value.get_double()))
        return qint64(value.get_double());
    return std::nullopt;
}

std::optional<quint64> detail::exactUInt64(const bj::value &value)
{
    // Non-negative int64 values must be taken here as well, since small whole numbers are stored
    // with that kind and not as uint64.
    if (value.is_int64() && value.get_int64() >= 0)
        return quint64(value.get_int64());
    if (value.is_uint64())
        return value.get_uint64();
    // The sign test refuses -3.0, while -0.0 passes and gives 0.
    if (value.is_double() && isExactWholeDouble(value.get_double()) && value.get_double() >= 0)
        return quint64(value.get_double());
    return std::nullopt;
}

QVariant detail::variantOf(const bj::value &value, const VariantRules &rules, bool inArray)
{
    switch (value.kind()) {
    case bj::kind::null:
        // With keepNulls the result is a valid QVariant holding nullptr, otherwise an invalid one.
        return rules.keepNulls ? QVariant::fromValue(nullptr) : QVariant();
    case bj::kind::bool_:
        return value.get_bool();
    case bj::kind::int64:
    case bj::kind::uint64:
    case bj::kind::double_:
        // inArray describes the direct parent only: in [{"a": 1}] the 1 is a member and follows
        // rules.numbers, while in {"a": [1]} it follows rules.elementNumbers.
        return numberVariant(value, inArray ? rules.elementNumbers : rules.numbers);
    case bj::kind::string:
        return toQString(value.get_string());
    case bj::kind::array: {
        QVariantList list;
        list.reserve(qsizetype(value.get_array().size()));
        for (const bj::value &element : value.get_array()) {
            // Dropping nulls closes the gaps: [1,null,2] becomes a list of two, with the 2 at
            // index 1.
            if (rules.keepNulls || !element.is_null())
                list.append(variantOf(element, rules, true));
        }
        return list;
    }
    case bj::kind::object: {
        QVariantMap map;
        // QVariantMap sorts by key, so the member order of the JSON object is not kept.
        for (const bj::key_value_pair &member : value.get_object()) {
            if (rules.keepNulls || !member.value().is_null())
                map.insert(toQString(member.key()), variantOf(member.value(), rules, false));
        }
        return map;
    }
    }
    return {};
}

// ---- the JSON value's bridge -----------------------------------------------------------

JSON::JSON(const QVariant &value)
    : JSON()
{
    // Bytes go to the QByteArray constructor, because fromVariant() has no case for them and would
    // report an unsupported type.
    if (value.metaType() == QMetaType::fromType<QByteArray>()) {
        *this = JSON(value.toByteArray());
        return;
    }
    if (value.metaType() == QMetaType::fromType<JSON>()) {
        // A wrapped JSON value is unwrapped; its error does not come along.
        const JSON inner = value.value<JSON>();
        *this = inner;
        m_error = NoError;
        // An unknown type without its error would no longer say what went wrong, so it becomes a
        // plain null.
        if (m_type == Type::unknown)
            m_type = Type::null;
        return;
    }
    bool supported = true;
    bj::value payload = fromVariant(value, supported);
    // Only an unsupported root is refused. A list with one unsupported element clears the flag
    // too, but its payload is an array, so it is kept with a null in that place.
    if (!supported && payload.is_null()) {
        m_type = Type::unknown;
        m_error = JSONError::unsupportedType;
        return;
    }
    *this = JSON(std::move(payload));
}

namespace {

// QVariant::convert of a JSON value to a QVariantMap: a dictionary converts to its
// members; a value of another kind does not convert.
bool jsonToVariantMap(const void *from, void *to)
{
    // The casts rely on the registration below, which names exactly JSON as the source and
    // QVariantMap as the target.
    const JSON &value = *static_cast<const JSON *>(from);
    if (value.type() != JSON::Type::dictionary)
        return false;
    *static_cast<QVariantMap *>(to) = value.toVariant().toMap();
    return true;
}

void registerJsonConversions()
{
    QMetaType::registerConverterFunction(
        jsonToVariantMap, QMetaType::fromType<JSON>(), QMetaType::fromType<QVariantMap>());
}

void unregisterJsonConversions()
{
    // Removes the converter at unload, so QMetaType does not keep a pointer to a function that is
    // gone.
    QMetaType::unregisterConverterFunction(QMetaType::fromType<JSON>(), QMetaType::fromType<QVariantMap>());
}

} // namespace

// Registers the converter during static initialization, so QVariant conversions work without a
// setup call.
Q_CONSTRUCTOR_FUNCTION(registerJsonConversions)
Q_DESTRUCTOR_FUNCTION(unregisterJsonConversions)

std::optional<JSON> JSON::fromRawValue(const QVariant &value)
{
    JSON json(value);
    // Turns an unsupported root into nullopt; a container with unsupported elements still passes,
    // holding nulls for them.
    if (json.type() == Type::unknown)
        return std::nullopt;
    return json;
}

QVariant JSON::toVariant() const
{
    // Null and unknown both give an invalid QVariant, so the result cannot tell them apart.
    if (m_type == Type::null || m_type == Type::unknown)
        return {};
    return detail::variantOf(*m_node, {});
}

} // namespace mivora
