#pragma once

#include "json/Coding.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringDecoder>

#include <map>
#include <optional>

namespace mivora {

namespace detail {
template<class T> struct IsTextKeyedDictionary : std::false_type
{
};
template<class V> struct IsTextKeyedDictionary<QMap<QString, V>> : std::true_type
{
};
template<class V> struct IsTextKeyedDictionary<QHash<QString, V>> : std::true_type
{
};
template<class V> struct IsTextKeyedDictionary<std::map<QString, V>> : std::true_type
{
};
} // namespace detail

// The text form of codable values (records, arrays, dictionaries) for scene
// storage and other stores that keep text: compact JSON made by a default
// JSONEncoder and read back by a default JSONDecoder. Nothing throws or logs.
// Any thread.
class StorageCodable
{
public:
    // The JSON text of the value; when it cannot be encoded, "{}" for a
    // dictionary and the empty text otherwise.
    template<class T> static QString rawValue(const T &value) requires Encodable<T>
    {
        const QString fallback = detail::IsTextKeyedDictionary<T>::value ? QStringLiteral("{}") : QString();
        QByteArray bytes;
        try {
            bytes = JSONEncoder().encode(value);
        } catch (const Error &) {
            return fallback;
        }
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        QString text = utf8.decode(bytes);
        return utf8.hasError() ? fallback : text;
    }

    // The value the text encodes; absent when it is no JSON of that type.
    template<class T> static std::optional<T> fromRawValue(const QString &text) requires Decodable<T>
    {
        if (!text.isValidUtf16())
            return std::nullopt;
        try {
            return JSONDecoder().decode<T>(text.toUtf8());
        } catch (const Error &) {
            return std::nullopt;
        }
    }
};

} // namespace mivora
