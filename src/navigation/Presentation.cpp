/*
 * Links a value to the sheet or cover that shows it, by way of the environment of Qt Quick items.
 * Once complete, a declaration stores a pointer to itself on its parent item, under a key made
 * from its value type. nearest() looks that key up from a link's item, and present() on the
 * declaration found keeps the value and signals the view. A second entry, under the dismiss key,
 * leads from the content root back to the same declaration.
 */
#include "navigation/Presentation.h"

#include "core/Console.h"
#include "navigation/ScreenTypeRegistry.h"
#include "ui/Environment.h"
#include "ui/EnvironmentValues.h"

#include <QHash>

#include <memory>

namespace mivora {

namespace {

// The key is built from the characters of `name`, so `name` is declared first and thereby
// destroyed last.
struct TypeKey
{
    QByteArray name;
    std::unique_ptr<EnvironmentKey> key;
};

QVariant declarationValue(PresentationDeclaration *declaration)
{
    return QVariant::fromValue(QPointer<QObject>(declaration));
}

} // namespace

const EnvironmentKey &PresentationDeclaration::key(const QString &valueType)
{
    static QHash<QString, std::shared_ptr<TypeKey>> keys;
    // Keys are made on first use and never removed. A rehash moves the shared pointer, not the
    // key, so references returned earlier stay valid.
    std::shared_ptr<TypeKey> &slot = keys[valueType];
    if (!slot) {
        slot = std::make_shared<TypeKey>();
        slot->name = "presentation:" + valueType.toUtf8();
        slot->key = std::make_unique<EnvironmentKey>(slot->name.constData(), nullptr);
    }
    return *slot->key;
}

PresentationDeclaration::PresentationDeclaration(QObject *parent)
    : QObject(parent)
{ }

PresentationDeclaration::~PresentationDeclaration()
{
    // The QObject base is still alive here, so the stored QPointer still compares equal to `this`
    // in withdraw().
    withdraw();
}

void PresentationDeclaration::setValueType(const QString &valueType)
{
    if (m_valueType == valueType)
        return;
    m_valueType = valueType;
    emit valueTypeChanged();
    declare();
}

void PresentationDeclaration::setStyle(PresentationStyle style)
{
    if (m_style == style)
        return;
    m_style = style;
    emit styleChanged();
}

void PresentationDeclaration::setDestination(QQmlComponent *destination)
{
    if (m_destination == destination)
        return;
    m_destination = destination;
    emit destinationChanged();
}

void PresentationDeclaration::setContentRoot(QQuickItem *item)
{
    if (m_contentRoot == item)
        return;
    if (m_contentRoot)
        EnvironmentValues::reset(m_contentRoot, Environment::dismissKey);
    m_contentRoot = item;
    if (item)
        EnvironmentValues::set(item, Environment::dismissKey, declarationValue(this));
    emit contentRootChanged();
}

void PresentationDeclaration::componentComplete()
{
    m_complete = true;
    // A parent that is not a QQuickItem leaves the scope null, and declare() then does nothing.
    m_scope = qobject_cast<QQuickItem *>(parent());
    emit scopeChanged();
    declare();
}

void PresentationDeclaration::declare()
{
    if (!m_complete || !m_scope)
        return;
    withdraw();
    if (m_valueType.isEmpty())
        return;
    EnvironmentValues::set(m_scope, key(m_valueType), declarationValue(this));
    m_declaredType = m_valueType;
}

void PresentationDeclaration::withdraw()
{
    if (m_declaredType.isEmpty() || !m_scope)
        return;
    // m_declaredType is used because setValueType() has already overwritten m_valueType: on a
    // change from "A" to "B" it is "A" that must be cleared.
    const EnvironmentKey &declared = key(m_declaredType);
    const std::optional<QVariant> value = EnvironmentValues::isSetOn(m_scope, declared)
        ? EnvironmentValues::explicitValue(m_scope, declared)
        : std::nullopt;
    // Another declaration on the same item may have taken over the key; its entry must stay.
    if (value && value->value<QPointer<QObject>>() == this)
        EnvironmentValues::reset(m_scope, declared);
    m_declaredType.clear();
}

void PresentationDeclaration::present(const QVariant &value)
{
    const QVariant presented = navigation::normalized(value);
    if (!presented.isValid() || presented.isNull())
        return;
    // With {id: 7} shown, another map with id 7 emits only itemChanged; id 8 emits
    // presentationStarted first, with m_item already updated. After dismiss() m_item is invalid,
    // so even the same value starts anew.
    const bool sameIdentity
        = m_item.isValid() && navigation::sameValue(navigation::identityOf(m_item), navigation::identityOf(presented));
    m_item = presented;
    if (!sameIdentity)
        emit presentationStarted();
    emit itemChanged();
}

void PresentationDeclaration::dismiss()
{
    if (!m_item.isValid())
        return;
    m_item = QVariant();
    emit itemChanged();
}

PresentationDeclaration *PresentationDeclaration::nearest(const QQuickItem *item, const QString &valueType)
{
    const QPointer<QObject> found = EnvironmentValues::value(item, key(valueType)).value<QPointer<QObject>>();
    return qobject_cast<PresentationDeclaration *>(found.data());
}

void PresentationDeclaration::reportMissing(const QString &valueType)
{
    console::print(QStringLiteral("A PresentationLink is presenting a value of type “") + valueType
        + QStringLiteral("” but there is no matching presentationDestination declaration visible from the "
                         "location of the link. The link cannot be activated"));
}

} // namespace mivora

#include "moc_Presentation.cpp"
