#pragma once

#include "core/ElementAccess.h"
#include "core/Export.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <type_traits>
#include <utility>

// Small generic helpers on lists and maps. They keep no state and take no
// lock; each runs on the caller's thread.
namespace mivora {

// Prints "There is NO value for index: <index>" in its debug form (quoted,
// "mivora.console"): what a guarded write outside a list reports.
MIVORA_EXPORT void printMissingIndex(qsizetype index);

// The element at `index`, or nothing outside the list.
template<typename T> std::optional<T> safeAt(const QList<T> &list, qsizetype index)
{
    if (index < 0 || index >= list.size())
        return std::nullopt;
    return list[index];
}

// Guarded write: inside the list a value replaces the element and nothing
// removes it; outside nothing changes and printMissingIndex reports it.
template<typename T> void safeSet(QList<T> &list, qsizetype index, const std::optional<T> &value)
{
    if (index < 0 || index >= list.size()) {
        printMissingIndex(index);
        return;
    }
    if (value)
        list[index] = *value;
    else
        list.removeAt(index);
}

// The elements [from, to), or nothing when the range leaves the list.
template<typename T> std::optional<QList<T>> safeSlice(const QList<T> &list, qsizetype from, qsizetype to)
{
    if (from < 0 || to > list.size() || to < from)
        return std::nullopt;
    return list.mid(from, to - from);
}

// The elements [from, through], or nothing when the range leaves the list.
template<typename T>
std::optional<QList<T>> safeSliceThrough(const QList<T> &list, qsizetype from, qsizetype through)
{
    if (from < 0 || through >= list.size() || through + 1 < from)
        return std::nullopt;
    return list.mid(from, through + 1 - from);
}

// An absent or empty collection.
template<typename C> bool isEmpty(const std::optional<C> &collection)
{
    return !collection || collection->empty();
}

// A present, non-empty collection.
template<typename C> bool nonEmpty(const std::optional<C> &collection)
{
    return !isEmpty(collection);
}

template<typename C> bool hasContent(const C &collection)
{
    return !collection.empty();
}

template<typename T> QList<T> appending(const QList<T> &list, const QList<T> &other)
{
    return list + other;
}

// count - 1: -1 for an empty list.
template<typename T> qsizetype lastIndex(const QList<T> &list)
{
    return list.size() - 1;
}

// Removes the elements at `indices` and returns them in ascending order of
// their old positions. When an index is given twice or lies outside the list
// nothing is removed and the result is nothing.
template<typename T> std::optional<QList<T>> removeAll(QList<T> &list, QList<qsizetype> indices)
{
    std::sort(indices.begin(), indices.end());
    if (std::adjacent_find(indices.cbegin(), indices.cend()) != indices.cend())
        return std::nullopt;
    if (!indices.isEmpty() && (indices.first() < 0 || indices.last() >= list.size()))
        return std::nullopt;
    QList<T> removed;
    removed.reserve(indices.size());
    for (qsizetype k = 0; k < indices.size(); ++k)
        removed.append(list.takeAt(indices[k] - k));
    return removed;
}

// Each key that `key` gives, with the elements that give it, in list order.
template<typename T, typename F>
auto grouped(const QList<T> &list, F key)
    -> QHash<std::decay_t<std::invoke_result_t<F &, const T &>>, QList<T>>
{
    QHash<std::decay_t<std::invoke_result_t<F &, const T &>>, QList<T>> groups;
    for (const T &element : list)
        groups[key(element)].append(element);
    return groups;
}

// The distinct elements (the objects' == and qHash): the first of equal
// elements keeps its place and takes the value of the last one.
template<typename T> QList<T> unique(const QList<T> &list)
{
    QList<T> result;
    QHash<size_t, QList<qsizetype>> buckets;
    for (const T &element : list) {
        QList<qsizetype> &bucket = buckets[qHash(elementObject(element))];
        const auto match = std::find_if(
            bucket.cbegin(), bucket.cend(), [&](qsizetype k) { return sameElement(result[k], element); });
        if (match != bucket.cend()) {
            result[*match] = element;
        } else {
            bucket.append(result.size());
            result.append(element);
        }
    }
    return result;
}

// The elements for which `equivalent(kept, element)` holds for no element kept
// before, in list order: the first of each group stays. An element equal to
// one kept (as unique() compares) is left out too, whatever the predicate says.
template<typename T, typename P> QList<T> unique(const QList<T> &list, P equivalent)
{
    QList<T> result;
    for (const T &element : list) {
        const bool seen = std::any_of(result.cbegin(), result.cend(),
            [&](const T &kept) { return equivalent(kept, element) || sameElement(kept, element); });
        if (!seen)
            result.append(element);
    }
    return result;
}

// The identifier of an element: its object's `id` (member or getter), else its mid.
template<typename T> auto idOf(const T &element)
{
    const auto &object = elementObject(element);
    if constexpr (requires { object.id(); })
        return object.id();
    else if constexpr (requires { object.id; })
        return object.id;
    else
        return midOf(element);
}

// Whether the two lists hold elements with the same identifiers in the same
// order; nothing else of the elements is compared.
template<typename A, typename B> bool sameIds(const A &a, const B &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const auto &x, const auto &y) { return idOf(x) == idOf(y); });
}

// The entries whose value is present, unwrapped.
template<typename K, typename V> QMap<K, V> removingNilValues(const QMap<K, std::optional<V>> &map)
{
    QMap<K, V> result;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value())
            result.insert(it.key(), *it.value());
    }
    return result;
}

// Rewrites values for display. A list becomes "Empty" when empty and its texts
// joined by ", " when it holds only texts. On the optional form, absent values
// are dropped first and a value that converts to a map (a JSON dictionary)
// becomes a map whose nested maps are shown as key-value pairs; on the plain
// form, a map value becomes its key-value pairs. Each pair is a list [key, text].
MIVORA_EXPORT QVariantMap removingEmptyValues(const QMap<QString, std::optional<QVariant>> &map);
MIVORA_EXPORT QVariantMap removingEmptyValues(const QVariantMap &map);

// One (key, text) per entry, in key order; the text shows the value as a
// present optional: Optional("text"), Optional(5), Optional(["a", 1]); an
// absent or null value stands as the text nil: Optional("nil").
MIVORA_EXPORT QList<std::pair<QString, QString>> keyValuePairs(const QVariantMap &map);

// The file name of a source path such as __FILE__ ("Chat.cpp" of "/src/Chat.cpp").
MIVORA_EXPORT QString sourceFileName(const char *path);

} // namespace mivora
