/*
 * Maps value types to names and back, and defines how path values are unwrapped, compared and
 * identified. Two hashes under one read-write lock hold the registered types; add() is where both
 * change, and the lookups return copies, so no caller holds a reference into them. Naming falls
 * back to the metatype or class name when a type is not registered. The free functions in
 * `navigation` use no registry state: normalized() strips wrappers, identityOf() picks the `id` of
 * a value, and sameValue() compares the results.
 */
#include "navigation/ScreenTypeRegistry.h"

#include "navigation/LocalDestinationID.h"

#include <QJSValue>
#include <QMetaProperty>
#include <QReadLocker>
#include <QRegularExpression>
#include <QWriteLocker>

#include <algorithm>

namespace mivora {

ScreenTypeRegistry &ScreenTypeRegistry::shared()
{
    static ScreenTypeRegistry registry;
    return registry;
}

ScreenTypeRegistry::ScreenTypeRegistry()
{
    // The built-in types go through the same add() as later ones, so registering one of them again
    // replaces its name or coding.
    registerType<int>(QStringLiteral("Int"));
    registerType<qint64>(QStringLiteral("Int64"));
    registerType<double>(QStringLiteral("Double"));
    registerType<bool>(QStringLiteral("Bool"));
    registerType<QString>(QStringLiteral("String"));
    registerType<LocalDestinationID>(QStringLiteral("LocalDestinationID"));
}

void ScreenTypeRegistry::add(Entry entry)
{
    const QWriteLocker lock(&m_lock);
    const int id = entry.type.id();
    // The hashes must stay inverse to each other, so both possible clashes are cleared before
    // inserting. If int is "Int" and double is "Number", registering int as "Number" drops the
    // name "Int" here and the type double below.
    if (const auto earlier = m_nameOfType.constFind(id); earlier != m_nameOfType.cend())
        m_byName.remove(*earlier);
    if (const auto same = m_byName.constFind(entry.name); same != m_byName.cend())
        m_nameOfType.remove(same->type.id());
    m_nameOfType.insert(id, entry.name);
    m_byName.insert(entry.name, std::move(entry));
}

QString ScreenTypeRegistry::name(QMetaType type) const
{
    {
        // The lock is held just for this block: name(metaObject) below locks again, and a nested
        // read lock can deadlock when a writer is waiting between the two.
        const QReadLocker lock(&m_lock);
        if (const auto it = m_nameOfType.constFind(type.id()); it != m_nameOfType.cend())
            return *it;
    }
    if ((type.flags() & QMetaType::PointerToQObject) && type.metaObject())
        return name(type.metaObject());
    return unqualifiedName(type);
}

QString ScreenTypeRegistry::name(const QMetaObject *metaObject) const
{
    {
        const QReadLocker lock(&m_lock);
        // A linear search, because m_nameOfType is keyed by metatype id and a meta-object alone
        // does not give the id of its pointer type.
        for (const Entry &entry : m_byName) {
            if ((entry.type.flags() & QMetaType::PointerToQObject) && entry.type.metaObject() == metaObject)
                return entry.name;
        }
    }
    return unqualifiedName(QString::fromLatin1(metaObject->className()));
}

QString ScreenTypeRegistry::nameOf(const QVariant &value) const
{
    if (value.metaType().flags() & QMetaType::PointerToQObject) {
        // The object's run-time class counts, not the pointer type it is stored as. A null pointer
        // has no object to ask and is named by its pointer type.
        if (const QObject *object = value.value<QObject *>())
            return name(object->metaObject());
    }
    return name(value.metaType());
}

QStringList ScreenTypeRegistry::nameChain(const QVariant &value) const
{
    if (value.metaType().flags() & QMetaType::PointerToQObject) {
        if (const QObject *object = value.value<QObject *>()) {
            QStringList names;
            // For a class Card derived directly from QObject this gives "Card", "QObject", which
            // is what lets matches() accept a super-class name.
            for (const QMetaObject *mo = object->metaObject(); mo; mo = mo->superClass())
                names.append(name(mo));
            return names;
        }
    }
    return {name(value.metaType())};
}

std::optional<ScreenTypeRegistry::Entry> ScreenTypeRegistry::entry(const QString &name) const
{
    const QReadLocker lock(&m_lock);
    if (const auto it = m_byName.constFind(name); it != m_byName.cend())
        return *it;
    return std::nullopt;
}

std::optional<ScreenTypeRegistry::Entry> ScreenTypeRegistry::entry(QMetaType type) const
{
    const QReadLocker lock(&m_lock);
    // Unlike name(), this has no fallback: an unregistered type gives nullopt. Looking up the name
    // found relies on add() keeping the hashes in step.
    if (const auto it = m_nameOfType.constFind(type.id()); it != m_nameOfType.cend())
        return m_byName.value(*it);
    return std::nullopt;
}

bool ScreenTypeRegistry::matches(const QVariant &value, const QString &typeName) const
{
    return nameChain(value).contains(typeName);
}

QString ScreenTypeRegistry::unqualifiedName(QMetaType type)
{
    return unqualifiedName(QString::fromLatin1(type.name()));
}

QString ScreenTypeRegistry::unqualifiedName(const QString &qualified)
{
    static const QRegularExpression qualifier(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*::"));
    QString name = qualified;
    // Qualifiers go at every depth, but only a final star is cut: "mivora::Card*" becomes "Card",
    // "QList<mivora::Card*>" becomes "QList<Card*>".
    name.remove(qualifier);
    if (name.endsWith(u'*'))
        name.chop(1);
    return name;
}

namespace navigation {

QVariant normalized(const QVariant &value)
{
    QVariant result = value;
    // Loops because taking off one wrapper may uncover another, such as a script value inside a
    // nested QVariant.
    for (;;) {
        if (result.metaType() == QMetaType::fromType<QVariant>())
            result = result.value<QVariant>();
        else if (result.metaType() == QMetaType::fromType<QJSValue>())
            result = result.value<QJSValue>().toVariant();
        else
            return result;
    }
}

namespace {

bool isNumber(QMetaType type)
{
    // Bool is left out on purpose of the rule in sameValue(): true and 1 then differ in type and
    // are unequal.
    switch (type.id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

bool sameValue(const QVariant &a, const QVariant &b)
{
    const QMetaType typeA = a.metaType();
    const QMetaType typeB = b.metaType();
    if (isNumber(typeA) && isNumber(typeB))
        return a == b; // by value, also across integer and floating types
    // Compared as QObject addresses before the type check, so one object stored as Card * and as
    // QObject * is equal to itself.
    if ((typeA.flags() & QMetaType::PointerToQObject) && (typeB.flags() & QMetaType::PointerToQObject))
        return a.value<QObject *>() == b.value<QObject *>();
    if (typeA != typeB)
        return false;
    // Lists and maps recurse instead of using QVariant's own equality, so the rules above also
    // hold for nested values.
    if (typeA == QMetaType::fromType<QVariantList>())
        return sameValues(a.toList(), b.toList());
    if (typeA == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap mapA = a.toMap();
        const QVariantMap mapB = b.toMap();
        // With equal sizes and unique keys, finding each key of A in B is enough; B cannot hold an
        // extra one.
        if (mapA.size() != mapB.size())
            return false;
        for (auto it = mapA.cbegin(); it != mapA.cend(); ++it) {
            const auto other = mapB.constFind(it.key());
            if (other == mapB.cend() || !sameValue(it.value(), other.value()))
                return false;
        }
        return true;
    }
    return a == b;
}

bool sameValues(const QList<QVariant> &a, const QList<QVariant> &b)
{
    // The form with both end iterators returns false for lists of different length instead of
    // reading past the shorter one.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const QVariant &x, const QVariant &y) {
        return sameValue(x, y);
    });
}

QVariant identityOf(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap map = value.toMap();
        if (const auto it = map.constFind(QStringLiteral("id")); it != map.cend())
            return *it;
        return value;
    }
    if (type.flags() & QMetaType::PointerToQObject) {
        if (const QObject *object = value.value<QObject *>()) {
            // property() gives an invalid variant when there is no `id`; the object itself is then
            // the identity, as it is for a null pointer.
            const QVariant id = object->property("id");
            return id.isValid() ? id : value;
        }
        return value;
    }
    if (const QMetaObject *mo = type.metaObject(); mo && (type.flags() & QMetaType::IsGadget)) {
        const int index = mo->indexOfProperty("id");
        if (index >= 0)
            return mo->property(index).readOnGadget(value.constData());
    }
    return value;
}

} // namespace navigation

} // namespace mivora
