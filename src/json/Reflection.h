#pragma once

// Reflection of values into JSON-compatible Qt values (bool, qlonglong, qulonglong,
// double, float, QString, QVariantList, QVariantMap), for logs and untyped payloads.
// C++ has no run-time reflection: a record opts in by declaring its field list with
// Boost.Describe and deriving from ReflectedStringConvertible; its fields then come own
// class first, then each base's. Any thread.

#include "core/Export.h"
#include "json/Coding.h"
#include "json/ValueDescription.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <boost/describe/bases.hpp>
#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>

#include <algorithm>
#include <optional>
#include <type_traits>
#include <utility>

namespace mivora {

// Marker base of records that reflect themselves.
struct ReflectedStringConvertible
{
};

enum class Style { normal, json };

template<class T>
concept ReflectedRecord
    = std::is_base_of_v<ReflectedStringConvertible, T> && boost::describe::has_describe_members<T>::value;

// Values that convert to themselves: Int (qlonglong), UInt (qulonglong), double, float,
// bool. Texts and fixed-width integers are not among them: they become their text.
template<class T>
concept JSONConvertible = std::same_as<T, qlonglong> || std::same_as<T, qulonglong> || std::same_as<T,
    double> || std::same_as<T, float> || std::same_as<T, bool>;

// A labelled field; a child without a label is left out of dictionaries.
using ReflectedChild = std::pair<std::optional<QString>, QVariant>;

template<class T> QVariant jsonConvertibleObject(const T &value);
// Untyped values: the convertible natives stay, lists and maps are converted element by
// element, anything else becomes its text ("<null>" for null, "nil" for an invalid value).
MIVORA_EXPORT QVariant jsonConvertibleObject(const QVariant &value);
// A JSON tree keeps its values: numbers, Booleans and texts as they are, null as null.
MIVORA_EXPORT QVariant jsonConvertibleObject(const boost::json::value &value);

// Labelled children in order; a later label replaces an earlier one.
MIVORA_EXPORT QVariantMap jsonConvertibleDictionary(const QList<ReflectedChild> &children);

namespace detail {

MIVORA_EXPORT QString prettySortedText(const QVariantMap &dictionary);

template<class T>
concept SequenceLike = requires(const T &v)
{
    v.begin();
    v.end();
    typename T::value_type;
}
&&!requires
{
    typename T::mapped_type;
}
&&!std::same_as<T,
    QString> && !std::same_as<T, QByteArray> && !std::same_as<T, QVariantList> && !std::same_as<T, QStringList>;

template<class T>
concept MapLike = requires
{
    typename T::key_type;
    typename T::mapped_type;
}
&&!std::same_as<T, QVariantMap> && !std::same_as<T, QVariantHash>;

// Visits the fields of a described record: its own first, then each base's.
template<class T, class F> void forEachField(const T &value, F &&visit)
{
    using namespace boost::describe;
    boost::mp11::mp_for_each<describe_members<T, mod_public>>(
        [&](auto member) { visit(QString::fromUtf8(member.name), value.*member.pointer); });
    boost::mp11::mp_for_each<describe_bases<T, mod_public>>([&](auto base) {
        using Base = typename decltype(base)::type;
        if constexpr (boost::describe::has_describe_members<Base>::value)
            forEachField(static_cast<const Base &>(value), visit);
    });
}

} // namespace detail

// The default text form of a value: a text stays as it is, numbers and Booleans in
// their usual form, an absent optional "nil", a present one "Optional(x)".
template<class T> QString describeValue(const T &value);

template<class T> QString debugDescribeValue(const T &value)
{
    if constexpr (std::is_same_v<T, QString>)
        return valueDebugDescription(QVariant(value));
    else
        return describeValue(value);
}

// "Point(x: 1, y: 2)": the fields sorted by name, texts in double quotes.
template<ReflectedRecord T> QString description(const T &value)
{
    QList<std::pair<QString, QString>> parts;
    detail::forEachField(value, [&](const QString &name, const auto &field) {
        using Field = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, QString>)
            parts.append({name, u'"' + field + u'"'});
        else
            parts.append({name, describeValue(field)});
    });
    std::stable_sort(
        parts.begin(), parts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList texts;
    for (const auto &[name, text] : parts)
        texts << name + QLatin1String(": ") + text;
    return detail::typeName<T>() + u'(' + texts.join(QLatin1String(", ")) + u')';
}

// The labelled fields, own first, then the bases', each converted.
template<ReflectedRecord T> QList<ReflectedChild> allChildren(const T &value)
{
    QList<ReflectedChild> children;
    detail::forEachField(value, [&](const QString &name, const auto &field) {
        children.append({name, jsonConvertibleObject(field)});
    });
    return children;
}

template<class Sequence> QVariantList jsonConvertibleObjects(const Sequence &sequence)
{
    QVariantList list;
    for (const auto &element : sequence)
        list.append(jsonConvertibleObject(element));
    return list;
}

// Keys become their text; a later key with the same text replaces an earlier one.
template<class Map> QVariantMap jsonConvertibleElements(const Map &map)
{
    QVariantMap result;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if constexpr (requires { it.key(); })
            result.insert(describeValue(it.key()), jsonConvertibleObject(it.value()));
        else
            result.insert(describeValue(it->first), jsonConvertibleObject(it->second));
    }
    return result;
}

// The same entries, each as a present optional.
template<class Map> QMap<QString, std::optional<QVariant>> jsonElements(const Map &map)
{
    QMap<QString, std::optional<QVariant>> result;
    const QVariantMap converted = jsonConvertibleElements(map);
    for (auto it = converted.cbegin(); it != converted.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

template<class T> QVariant jsonConvertibleObject(const T &value)
{
    if constexpr (ReflectedRecord<T>)
        return jsonConvertibleDictionary(allChildren(value));
    else if constexpr (JSONConvertible<T>)
        return QVariant::fromValue(value);
    else if constexpr (
        std::is_same_v<T,
            QVariantList> || std::is_same_v<T, QVariantMap> || std::is_same_v<T, QVariantHash> || std::is_same_v<T, QStringList>)
        return jsonConvertibleObject(QVariant(value));
    else if constexpr (detail::MapLike<T>)
        return jsonConvertibleElements(value);
    else if constexpr (detail::SequenceLike<T>)
        return jsonConvertibleObjects(value);
    else
        return describeValue(value);
}

// The value's reflected text: normal is description(); json the pretty-printed JSON of its
// fields in the library's sorted pretty form (empty when a field holds a number JSON
// cannot write).
template<ReflectedRecord T> QString reflectedDescription(const T &value, Style style)
{
    if (style == Style::normal)
        return description(value);
    return detail::prettySortedText(jsonConvertibleDictionary(allChildren(value)));
}

template<class T> QString describeValue(const T &value)
{
    if constexpr (std::is_same_v<T, QString>)
        return value;
    else if constexpr (detail::IsOptional<T>::value)
        return value ? QStringLiteral("Optional(") + debugDescribeValue(*value) + u')'
                     : QStringLiteral("nil");
    else if constexpr (std::is_same_v<T, bool>)
        return value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_arithmetic_v<T>)
        return valueDescription(QVariant::fromValue(value));
    else if constexpr (CodableEnum<T>)
        return EnumCoding<T>::toString(value);
    else if constexpr (ReflectedRecord<T>)
        return description(value);
    else if constexpr (std::is_same_v<T, QVariant>)
        return valueDescription(value);
    else if constexpr (std::is_same_v<T, JSON>)
        return value.description();
    else if constexpr (std::is_same_v<T, QDateTime> || std::is_same_v<T, QUrl>)
        return valueDescription(QVariant(value));
    else if constexpr (detail::SequenceLike<T>) {
        QStringList parts;
        for (const auto &element : value)
            parts << debugDescribeValue(element);
        return u'[' + parts.join(QLatin1String(", ")) + u']';
    } else
        return detail::typeName<T>();
}

} // namespace mivora
