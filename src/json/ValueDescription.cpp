/*
 * Renders QVariant and Boost.JSON values as log text. The QVariant entry points share one
 * recursive describe, whose debug flag decides whether a top-level string is quoted; elements
 * inside lists and maps are described in debug form either way. JSON values take a parallel
 * recursion between valueDebugDescription and dictionaryDescription, which reuses the same number
 * and quoting helpers so both kinds of value read alike.
 */
#include "json/ValueDescription.h"

#include "json/AnyCodable.h"
#include "json/JSON.h"
#include "json/JSONNumber.h"

#include <QDateTime>
#include <QUrl>

#include <charconv>
#include <cmath>

namespace mivora {

namespace {

namespace bj = boost::json;

// Shortest round-trip text with ".0" for whole numbers: 1.0, 1.5, 1e+16, nan, inf.
template<class F> QString floatingText(F value)
{
    // NaN and infinity leave early, since the ".0" rule below would otherwise turn them into
    // "nan.0" and "inf.0".
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buffer[48];
    // F stays float or double up to here, so 0.1f prints as "0.1" and not as the digits of its
    // widened double. The shortest form of a double has at most 24 characters, so the buffer
    // cannot run out and the error code is not read.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, written.ptr - buffer);
    // An exponent already marks the text as floating: 10000.0 gives "10000" and becomes "10000.0",
    // while 100000.0 gives the shorter "1e+05" and stays so.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QLatin1String(".0");
    return text;
}

QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

QString dateText(const QDateTime &date)
{
    if (!date.isValid())
        return QStringLiteral("nil");
    // The fixed "+0000" is true only because toUTC() comes first: 12:00 at +02:00 prints as
    // 10:00:00 +0000. Fractions of a second are dropped.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1String(" +0000");
}

// Declared ahead because listText and mapText call describe for their elements, and describe calls
// them for nested containers.
QString describe(const QVariant &value, bool debug);

template<class List> QString listText(const List &list)
{
    QStringList parts;
    for (const auto &element : list)
        parts << describe(QVariant(element), true);
    return u'[' + parts.join(QLatin1String(", ")) + u']';
}

template<class Map> QString mapText(const Map &map)
{
    // An empty map needs its own text to differ from an empty list, which prints as "[]".
    if (map.isEmpty())
        return QStringLiteral("[:]");
    QStringList parts;
    // Entries follow the container's iteration order: sorted by key for QVariantMap, unspecified
    // for QVariantHash.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << quoted(it.key()) + QLatin1String(": ") + describe(it.value(), true);
    return u'[' + parts.join(QLatin1String(", ")) + u']';
}

QString describe(const QVariant &value, bool debug)
{
    const QMetaType type = value.metaType();
    switch (type.id()) {
    case QMetaType::UnknownType:
        return QStringLiteral("nil");
    case QMetaType::Nullptr:
        return QStringLiteral("<null>");
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    // The character types are integers here, so a char holding 'A' prints as 65.
    case QMetaType::SChar:
    case QMetaType::Char:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    case QMetaType::Float:
        return floatingText(value.toFloat());
    case QMetaType::Double:
        return floatingText(value.toDouble());
    case QMetaType::QString:
        return debug ? quoted(value.toString()) : value.toString();
    case QMetaType::QStringList:
        return listText(value.toStringList());
    case QMetaType::QVariantList:
        return listText(value.toList());
    case QMetaType::QVariantMap:
        return mapText(value.toMap());
    case QMetaType::QVariantHash:
        return mapText(value.toHash());
    case QMetaType::QDateTime:
        return dateText(value.toDateTime());
    case QMetaType::QUrl:
        return value.toUrl().toString();
    case QMetaType::QByteArray:
        // Only the size is printed, never the bytes.
        return QStringLiteral("%1 bytes").arg(value.toByteArray().size());
    default:
        break;
    }
    // These types get their meta-type ids at run time, so they cannot be case labels. They are
    // compared before the generic string conversion so that their own descriptions win over any
    // registered converter.
    if (type == QMetaType::fromType<JSONNumber>())
        return value.value<JSONNumber>().stringValue();
    if (type == QMetaType::fromType<JSON>())
        return value.value<JSON>().description();
    if (type == QMetaType::fromType<AnyEncodable>())
        return debug ? value.value<AnyEncodable>().debugDescription()
                     : value.value<AnyEncodable>().description();
    if (type == QMetaType::fromType<AnyDecodable>())
        return debug ? value.value<AnyDecodable>().debugDescription()
                     : value.value<AnyDecodable>().description();
    if (type == QMetaType::fromType<AnyCodable>())
        return debug ? value.value<AnyCodable>().debugDescription() : value.value<AnyCodable>().description();
    if (value.canConvert<QString>())
        return value.toString();
    // With no text form at all, the type's name stands in for the value.
    return QString::fromLatin1(type.name());
}

} // namespace

QString valueDescription(const QVariant &value)
{
    return describe(value, false);
}

QString valueDebugDescription(const QVariant &value)
{
    return describe(value, true);
}

QString valueDebugDescription(const bj::value &value)
{
    switch (value.kind()) {
    case bj::kind::null:
        return QStringLiteral("<null>");
    case bj::kind::bool_:
        return value.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    case bj::kind::int64:
    case bj::kind::uint64:
        // The result is dereferenced unchecked, so fromValue must return a number for both integer
        // kinds.
        return JSONNumber::fromValue(value)->stringValue();
    case bj::kind::double_:
        return floatingText(value.get_double());
    case bj::kind::string:
        // The length is passed along, so a string with an embedded NUL is not cut short.
        return quoted(QString::fromUtf8(value.get_string().data(), qsizetype(value.get_string().size())));
    case bj::kind::array: {
        QStringList parts;
        for (const bj::value &element : value.get_array())
            parts << valueDebugDescription(element);
        return u'[' + parts.join(QLatin1String(", ")) + u']';
    }
    case bj::kind::object:
        return dictionaryDescription(value.get_object());
    }
    return QString();
}

QString dictionaryDescription(const bj::object &dictionary)
{
    if (dictionary.empty())
        return QStringLiteral("[:]");
    QStringList parts;
    for (const bj::key_value_pair &member : dictionary) {
        parts << quoted(QString::fromUtf8(member.key().data(), qsizetype(member.key().size())))
                + QLatin1String(": ") + valueDebugDescription(member.value());
    }
    return u'[' + parts.join(QLatin1String(", ")) + u']';
}

} // namespace mivora
