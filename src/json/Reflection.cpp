/*
 * Turns values into Qt types that JSON can carry, and field lists into sorted JSON text. The
 * templates in the header call the untyped overloads here for variants and Qt lists and maps,
 * which recurse through nested containers.
 */
#include "json/Reflection.h"

#include "json/JSONWriter.h"

namespace mivora {

QVariant jsonConvertibleObject(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return value;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QVariantList list;
        // Each element takes the same path, so nested lists and maps convert at any depth.
        for (const QVariant &element : value.toList())
            list.append(jsonConvertibleObject(element));
        return list;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(it.key(), jsonConvertibleObject(it.value()));
        return map;
    }
    case QMetaType::QString:
        return value;
    // Plain int lands here as well, so QVariant(5) turns into text while a qlonglong 5 stays a
    // number.
    default:
        return valueDescription(value);
    }
}

QVariant jsonConvertibleObject(const boost::json::value &value)
{
    if (value.is_null())
        return QVariant::fromValue(nullptr);
    return JSON(value).toVariant();
}

QVariantMap jsonConvertibleDictionary(const QList<ReflectedChild> &children)
{
    // Since forEachField() visits bases last, a base's field replaces the record's own field of
    // the same name.
    QVariantMap dictionary;
    for (const auto &[label, value] : children) {
        if (label)
            dictionary.insert(*label, value);
    }
    return dictionary;
}

QString detail::prettySortedText(const QVariantMap &dictionary)
{
    const JSON json {QVariant(dictionary)};
    // A successful write yields at least one character, so empty text means the writer refused the
    // value.
    return QString::fromUtf8(JSONWriter::prettySorted(json.object()).value_or(QByteArray()));
}

} // namespace mivora
