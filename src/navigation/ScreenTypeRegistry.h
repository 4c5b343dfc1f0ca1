#pragma once

#include "core/Export.h"
#include "json/Coding.h"
#include "json/Decoder.h"
#include "json/Encoder.h"

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QReadWriteLock>
#include <QString>
#include <QVariant>

#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>

namespace mivora {

// The value types that navigation paths and presentations hold, by name. A
// name is the key under which destinations are registered for the type, the
// name a typed stack reports, and the type's token in the codable form of a
// path; only types registered with their coding can be decoded from that form.
//
//     ScreenTypeRegistry::shared().registerType<Session>();        // "Session", codable
//     ScreenTypeRegistry::shared().registerType<Card *>("Card");   // a QObject class
//
// A type that was never registered is still named: by its metatype name
// without namespaces (a QObject class by its class name), but it has no coding.
// Built in: int "Int", qint64 "Int64", double "Double", bool "Bool", QString
// "String" (all codable) and LocalDestinationID (not codable).
// Class elements are QObject pointers: their type is the object's own class,
// and a class matches its super-classes through the meta-object.
// Any thread.
class MIVORA_EXPORT ScreenTypeRegistry
{
public:
    // The element's JSON text; throws EncodingError.
    using Encode = std::function<QByteArray(const QVariant &)>;
    // A value from JSON text; throws DecodingError.
    using Decode = std::function<QVariant(const QByteArray &)>;

    struct Entry
    {
        QString name;
        QMetaType type;
        Encode encode;
        Decode decode;
        bool isCodable() const { return encode && decode; }
    };

    static ScreenTypeRegistry &shared();
    ScreenTypeRegistry();

    // Registers T under `name` (default: its unqualified metatype name), with its
    // JSON coding when T has one. T must be equatable. Registering a name or a
    // type again replaces the earlier entry.
    template<class T> void registerType(const QString &name = {})
    {
        static_assert(std::equality_comparable<T>, "a screen type must be equatable");
        const QMetaType type = QMetaType::fromType<T>();
        Entry entry {name.isEmpty() ? unqualifiedName(type) : name, type, {}, {}};
        if constexpr (Encodable<T> && Decodable<T> && !std::is_pointer_v<T>) {
            entry.encode = [](const QVariant &value) { return JSONEncoder().encode(value.value<T>()); };
            entry.decode
                = [](const QByteArray &json) { return QVariant::fromValue(JSONDecoder().decode<T>(json)); };
        }
        add(std::move(entry));
    }
    void add(Entry entry);

    // The name of a type, of a QObject class, and of a value's own type (for a
    // QObject pointer: the object's class).
    QString name(QMetaType type) const;
    QString name(const QMetaObject *metaObject) const;
    QString nameOf(const QVariant &value) const;
    // The names a value answers to, its own type first: for an object, each of
    // its classes up to QObject; otherwise its type alone.
    QStringList nameChain(const QVariant &value) const;

    std::optional<Entry> entry(const QString &name) const;
    std::optional<Entry> entry(QMetaType type) const;

    // Whether `value` is of the type named `typeName` (an object also of any
    // subclass of it).
    bool matches(const QVariant &value, const QString &typeName) const;

    // A metatype name without namespace qualifiers: "mivora::Session" →
    // "Session", "QList<mivora::Session>" → "QList<Session>".
    static QString unqualifiedName(QMetaType type);
    static QString unqualifiedName(const QString &qualified);

private:
    mutable QReadWriteLock m_lock;
    QHash<QString, Entry> m_byName;
    QHash<int, QString> m_nameOfType;
};

namespace navigation {

// A value as paths keep it: a QVariant holding a QVariant (at any depth) is
// unwrapped, and a script value from QML becomes its plain variant.
MIVORA_EXPORT QVariant normalized(const QVariant &value);

// Whether two path values are equal: values of one type by that type's
// equality, numbers by value across integer and floating types, lists and
// maps element by element under these rules, objects by identity. Values of
// different types never are (the text "5" is not the number 5, true is not 1).
MIVORA_EXPORT bool sameValue(const QVariant &a, const QVariant &b);
MIVORA_EXPORT bool sameValues(const QList<QVariant> &a, const QList<QVariant> &b);

// The value's identity for identifiable values: the `id` member of a map, of a
// gadget or of an object, else the value itself.
MIVORA_EXPORT QVariant identityOf(const QVariant &value);

// Whether `value` holds a T; for a QObject pointer type, an object of T or of
// a subclass.
template<class T> bool holds(const QVariant &value)
{
    if constexpr (std::is_pointer_v<T> && std::is_base_of_v<QObject, std::remove_pointer_t<T>>) {
        if (!(value.metaType().flags() & QMetaType::PointerToQObject))
            return false;
        return qobject_cast<T>(value.value<QObject *>()) != nullptr;
    } else {
        return value.metaType() == QMetaType::fromType<T>();
    }
}

} // namespace navigation

} // namespace mivora
