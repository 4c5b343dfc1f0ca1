/*
 * Looks up, from an attached item, the navigation objects that the surrounding stack placed in the
 * environment, and turns link taps into calls on them. The getters repeat the lookup on each read
 * and cache nothing, so environmentChanged is what tells QML bindings to read again. A tapped
 * value is normalized and checked for absence before its target is looked up. The bar appearance
 * shared by the whole process is kept here too, apart from any item.
 */
#include "navigation/Navigation.h"

#include "core/LoggingCategories.h"
#include "navigation/DestinationBuilderHolder.h"
#include "navigation/ErrorAlerts.h"
#include "navigation/NavigationPathHolder.h"
#include "navigation/Navigator.h"
#include "navigation/Presentation.h"
#include "navigation/ScreenTypeRegistry.h"
#include "ui/EnvironmentValues.h"
#include "ui/ObservableEnvironment.h"

#include <QQmlEngine>

namespace mivora {

namespace {

bool isAbsent(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

// The attachee is also the QObject parent, so this object is destroyed with it. When the attachee
// is not a QQuickItem, m_item stays null: no observer is made, the getters return null, and
// append() and present() return false.
Navigation::Navigation(QObject *parent)
    : QObject(parent)
    , m_item(qobject_cast<QQuickItem *>(parent))
{
    if (m_item) {
        m_observer = new EnvironmentObserver(m_item, this);
        connect(m_observer, &EnvironmentObserver::changed, this, &Navigation::environmentChanged);
    }
}

Navigator *Navigation::navigator() const
{
    return m_item ? ObservableEnvironment::get<Navigator>(m_item) : nullptr;
}

NavigationPathHolder *Navigation::pathHolder() const
{
    return m_item ? ObservableEnvironment::get<NavigationPathHolder>(m_item) : nullptr;
}

PathAppender *Navigation::pathAppender() const
{
    return m_item ? ObservableEnvironment::get<PathAppender>(m_item) : nullptr;
}

DestinationBuilderHolder *Navigation::destinationBuilder() const
{
    return m_item ? ObservableEnvironment::get<DestinationBuilderHolder>(m_item) : nullptr;
}

AlertContext *Navigation::alertContext() const
{
    return m_item ? ObservableEnvironment::get<AlertContext>(m_item) : nullptr;
}

bool Navigation::append(const QVariant &value) const
{
    return append(m_item, value);
}

bool Navigation::append(const QQuickItem *item, const QVariant &value)
{
    const QVariant element = navigation::normalized(value);
    // Tested before the lookup, so a link without a value stays silent even outside a stack, where
    // a real value would log the warning below.
    if (isAbsent(element))
        return false;
    PathAppender *appender = item ? ObservableEnvironment::get<PathAppender>(item) : nullptr;
    if (!appender) {
        qCWarning(lcNavigation, "A navigation link outside a navigation stack was tapped; nothing is pushed");
        return false;
    }
    // This can still be false: an appender whose closure is not installed, or was cleared by a
    // destroyed stack, takes nothing.
    return appender->append(element);
}

bool Navigation::present(const QString &valueType, const QVariant &value) const
{
    return present(m_item, valueType, value);
}

bool Navigation::present(const QQuickItem *item, const QString &valueType, const QVariant &value)
{
    const QVariant element = navigation::normalized(value);
    if (isAbsent(element))
        return false;
    PresentationDeclaration *declaration = item ? PresentationDeclaration::nearest(item, valueType) : nullptr;
    if (!declaration) {
        PresentationDeclaration::reportMissing(valueType);
        return false;
    }
    declaration->present(element);
    return true;
}

NavigationBarAppearanceProxy &NavigationBarAppearanceProxy::shared()
{
    // One for the process; QML must never delete it.
    static NavigationBarAppearanceProxy *const proxy = [] {
        auto *made = new NavigationBarAppearanceProxy;
        QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
        return made;
    }();
    return *proxy;
}

void NavigationBarAppearanceProxy::setAppearance(const QVariant &appearance)
{
    // An equal value emits nothing, so a binding that writes back what it has just read does not
    // start another round of updates.
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    Q_EMIT appearanceChanged();
}

} // namespace mivora

#include "moc_Navigation.cpp"
