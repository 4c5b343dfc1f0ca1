/*
 * Rewrites variant values for display and renders them as text. Both removingEmptyValues overloads
 * give lists to listRule first; they part ways on maps. The optional form leaves a plain map alone
 * and expands only a value that jsonDictionary can convert, while the plain form sends each value
 * through nestedRule, which flattens maps into pairs by way of keyValuePairs and describe. The
 * functions share no state, so they can be called in any order.
 */
#include "core/Collections.h"

#include "core/Collections_p.h"
#include "core/Console.h"

#include <QMetaType>

namespace mivora {

void printMissingIndex(qsizetype index)
{
    console::debugPrint(QStringLiteral("There is NO value for index: %1").arg(index));
}

bool isVariantList(const QVariant &value)
{
    // The test is on the exact type id, so a variant holding some other container, such as
    // QList<int>, does not count as a list here.
    const int id = value.metaType().id();
    return id == QMetaType::QVariantList || id == QMetaType::QStringList;
}

bool isVariantMap(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QVariantMap || id == QMetaType::QVariantHash;
}

namespace {

bool isPresent(const QVariant &value)
{
    return value.isValid() && !value.isNull();
}

QVariantMap asMap(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QVariantHash) {
        // A hash has no fixed iteration order. Copying it into a sorted map gives the pairs and
        // texts built from it a stable order by key.
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    return value.toMap();
}

// A value of another type with a registered conversion to a map (a JSON
// dictionary; the JSON layer registers it).
std::optional<QVariantMap> jsonDictionary(const QVariant &value)
{
    if (!isPresent(value) || isVariantList(value) || isVariantMap(value))
        return std::nullopt;
    // Ids below QMetaType::User belong to Qt's built-in types. Stopping here keeps strings and
    // numbers out of the conversion attempt.
    if (value.metaType().id() < QMetaType::User)
        return std::nullopt;
    // convert() works in place and does not keep the old value when it fails, so it runs on a
    // copy.
    QVariant converted = value;
    if (!converted.convert(QMetaType::fromType<QVariantMap>()))
        return std::nullopt;
    return converted.toMap();
}

// Returns nothing for a value that is not a list, which tells the caller to try its next rule. A
// list of strings such as ["a", "b"] becomes "a, b"; a single element of another type, as in ["a",
// 1], makes the whole list come back unchanged.
std::optional<QVariant> listRule(const QVariant &value)
{
    if (!isVariantList(value))
        return std::nullopt;
    const QVariantList list = value.toList();
    if (list.isEmpty())
        return QVariant(QStringLiteral("Empty"));
    QStringList texts;
    for (const QVariant &element : list) {
        if (element.metaType().id() != QMetaType::QString)
            return value;
        texts.append(element.toString());
    }
    return QVariant(texts.join(QStringLiteral(", ")));
}

QVariant pairsOf(const QVariantMap &map)
{
    QVariantList pairs;
    for (const auto &[key, text] : keyValuePairs(map))
        pairs.append(QVariant(QStringList {key, text}));
    return pairs;
}

// Declared ahead because the rules are mutually recursive: nestedRule calls innerRule, which calls
// rewrittenNested, which calls nestedRule again.
QVariant nestedRule(const QVariant &value);

QVariantMap rewrittenNested(const QVariantMap &map)
{
    QVariantMap result;
    for (auto it = map.begin(); it != map.end(); ++it)
        result.insert(it.key(), nestedRule(it.value()));
    return result;
}

// Unlike nestedRule, this leaves a plain map as it is, so describe later prints it in the form
// [key: value] instead of as pairs.
QVariant innerRule(const QVariant &value)
{
    if (const auto list = listRule(value))
        return *list;
    if (const auto json = jsonDictionary(value))
        return rewrittenNested(*json);
    return value;
}

QVariant nestedRule(const QVariant &value)
{
    if (const auto list = listRule(value))
        return *list;
    if (isVariantMap(value)) {
        const QVariantMap map = asMap(value);
        QVariantMap inner;
        for (auto it = map.begin(); it != map.end(); ++it)
            inner.insert(it.key(), innerRule(it.value()));
        // The entries are rewritten before they are paired. The map {"a": ["x", "y"]} first
        // becomes {"a": "x, y"} and then the single pair ["a", Optional("x, y")].
        return pairsOf(inner);
    }
    return value;
}

QString describe(const QVariant &value)
{
    // An absent or null value stands as the text nil.
    if (!isPresent(value))
        return QStringLiteral("\"nil\"");
    switch (value.metaType().id()) {
    case QMetaType::QString: {
        QString text = value.toString();
        // Backslashes must be escaped first; otherwise the ones added in front of quotes would be
        // doubled.
        text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        return u'"' + text + u'"';
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList parts;
        for (const QVariant &element : value.toList())
            parts.append(describe(element));
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = asMap(value);
        // Keeps an empty map distinct from an empty list, which comes out as [].
        if (map.isEmpty())
            return QStringLiteral("[:]");
        QStringList parts;
        for (auto it = map.begin(); it != map.end(); ++it)
            parts.append(describe(it.key()) + QStringLiteral(": ") + describe(it.value()));
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    default:
        return value.toString();
    }
}

} // namespace

QVariantMap removingEmptyValues(const QMap<QString, std::optional<QVariant>> &map)
{
    QVariantMap result;
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Only an absent optional is dropped. A present optional that holds an invalid variant
        // keeps its key.
        if (!it.value())
            continue;
        const QVariant &value = *it.value();
        if (const auto list = listRule(value))
            result.insert(it.key(), *list);
        else if (const auto json = jsonDictionary(value))
            result.insert(it.key(), rewrittenNested(*json));
        else
            result.insert(it.key(), value);
    }
    return result;
}

QVariantMap removingEmptyValues(const QVariantMap &map)
{
    return rewrittenNested(map);
}

QList<std::pair<QString, QString>> keyValuePairs(const QVariantMap &map)
{
    QList<std::pair<QString, QString>> pairs;
    for (auto it = map.begin(); it != map.end(); ++it)
        pairs.append({it.key(), QStringLiteral("Optional(") + describe(it.value()) + u')'});
    return pairs;
}

QString sourceFileName(const char *path)
{
    const QString text = QString::fromUtf8(path);
    // Takes what follows the last slash: a path without one is returned whole, and one that ends
    // in a slash gives an empty text.
    return text.section(u'/', -1);
}

} // namespace mivora
