/*
 * Maps the elements of a navigation path to QML pages, and lets destinations declared in QML fill
 * that map. A NavigationDestination finds the builder holder and the path holder through its
 * parent item's environment, then registers under its value type or its own identifier; build()
 * later looks the element up by the same keys. For a local destination the flag and the path
 * follow each other: setIsPresented() edits the path, and pathChanged() clears the flag once the
 * identifier has left it. Registration waits for componentComplete().
 */
#include "navigation/DestinationBuilderHolder.h"

#include "core/MainThread.h"
#include "navigation/NavigationPathHolder.h"
#include "navigation/NavigationSteps.h"
#include "navigation/ScreenTypeRegistry.h"
#include "ui/EnvironmentValues.h"
#include "ui/ObservableEnvironment.h"

#include <algorithm>

namespace mivora {

DestinationBuilderHolder::DestinationBuilderHolder(QQmlComponent *emptyView, QObject *parent)
    : QObject(parent)
    , mockEmptyView(emptyView)
{ }

QString DestinationBuilderHolder::localKey(const LocalDestinationID &identifier)
{
    // Adding, removing and looking up all take their key from here, so the letter case agrees
    // between them.
    return identifier.rawValue.toString(QUuid::WithoutBraces).toUpper();
}

void DestinationBuilderHolder::addBuilder(
    const QString &typeName, const std::function<DestinationView(const QVariant &)> &builder)
{
    builders.insert(typeName, [typeName, builder](const QVariant &element) -> std::optional<DestinationView> {
        // The element is normalized again because build() hands over the original one. Returning
        // nothing on a mismatch lets build() go on to the next name in the chain.
        const QVariant value = navigation::normalized(element);
        if (!ScreenTypeRegistry::shared().matches(value, typeName))
            return std::nullopt;
        return builder(value);
    });
}

void DestinationBuilderHolder::addBuilder(const QString &typeName, QQmlComponent *component)
{
    // The holder may outlive the component. The guarded pointer then gives a view with a null
    // component instead of a dangling one.
    const QPointer<QQmlComponent> guarded = component;
    addBuilder(typeName, [guarded](const QVariant &value) { return DestinationView {guarded, value, true}; });
}

void DestinationBuilderHolder::addLocalBuilder(
    const LocalDestinationID &identifier, const std::function<DestinationView()> &builder)
{
    // The returned view converts to a filled optional, so a local builder never declines an
    // element.
    builders.insert(localKey(identifier), [builder](const QVariant &) { return builder(); });
}

void DestinationBuilderHolder::removeLocalBuilder(const LocalDestinationID &identifier)
{
    builders.remove(localKey(identifier));
}

DestinationView DestinationBuilderHolder::emptyView() const
{
    return DestinationView {mockEmptyView, {}, false};
}

DestinationView DestinationBuilderHolder::build(const QVariant &element) const
{
    const QVariant base = navigation::normalized(element);
    // A local identifier is looked up only under its own key and never reaches the type names
    // below.
    if (base.metaType() == QMetaType::fromType<LocalDestinationID>()) {
        const auto it = builders.constFind(localKey(base.value<LocalDestinationID>()));
        if (it != builders.cend()) {
            if (std::optional<DestinationView> view = (*it)(element))
                return *view;
        }
        return emptyView();
    }
    // The first builder that returns a view wins. For an object of class B derived from A with
    // only A registered, B is skipped and A's builder makes the page.
    for (const QString &name : ScreenTypeRegistry::shared().nameChain(base)) {
        const auto it = builders.constFind(name);
        if (it == builders.cend())
            continue;
        if (std::optional<DestinationView> view = (*it)(element))
            return *view;
    }
    return emptyView();
}

NavigationDestination::NavigationDestination(QObject *parent)
    : QObject(parent)
{ }

NavigationDestination::~NavigationDestination()
{
    // m_registry is set only by a local registration, so a builder registered for a value type
    // stays in the holder.
    if (!m_valueType.isEmpty() || !m_registry)
        return;
    // The builder goes on a later turn: the page may still be leaving.
    const QPointer<DestinationBuilderHolder> registry = m_registry;
    const LocalDestinationID id = m_id;
    // Captures copies rather than this, which is gone by the time the call runs; the holder may be
    // gone too, hence the check.
    runOnMainQueue([registry, id] {
        if (registry)
            registry->removeLocalBuilder(id);
    });
}

void NavigationDestination::setValueType(const QString &valueType)
{
    if (m_valueType == valueType)
        return;
    m_valueType = valueType;
    emit valueTypeChanged();
    // Returns at once until the component is complete, so the order in which QML sets the
    // properties does not matter.
    registerDestination();
}

void NavigationDestination::setDestination(QQmlComponent *destination)
{
    if (m_destination == destination)
        return;
    m_destination = destination;
    emit destinationChanged();
    registerDestination();
}

void NavigationDestination::setIsPresented(bool presented)
{
    if (m_isPresented == presented)
        return;
    // Set before the path changes: when setPath() below signals a removal, pathChanged() sees the
    // flag already off and returns.
    m_isPresented = presented;
    emit isPresentedChanged();
    if (!m_complete || !m_valueType.isEmpty() || !m_pathHolder)
        return;
    QList<QVariant> path = m_pathHolder->path();
    const QVariant id = QVariant::fromValue(m_id);
    if (presented) {
        path.append(id);
    } else {
        // Searches from the end to find the topmost entry. The base() of a reverse iterator is one
        // past its element, so std::prev gives the element itself: in [A, id, B, id] the last id
        // goes and [A, id, B] remains.
        const auto found = std::find_if(path.crbegin(), path.crend(),
            [&](const QVariant &entry) { return navigation::sameValue(entry, id); });
        // Also the way out when pathChanged() cleared the flag: the entry has already left, and
        // the path must not be set again.
        if (found == path.crend())
            return;
        path.erase(std::prev(found.base()));
    }
    // Like a push or a back step, it ends a stepped change under way.
    navigation::detail::supersede({m_pathHolder.data(), "path"});
    m_pathHolder->setPath(path);
}

void NavigationDestination::componentComplete()
{
    m_complete = true;
    attach();
}

void NavigationDestination::attach()
{
    // With a parent that is not an item, m_item stays null and registerDestination() does nothing.
    m_item = qobject_cast<QQuickItem *>(parent());
    if (!m_item)
        return;
    m_observer = new EnvironmentObserver(m_item, this);
    connect(m_observer, &EnvironmentObserver::changed, this, &NavigationDestination::registerDestination);
    registerDestination();
}

void NavigationDestination::registerDestination()
{
    // May run any number of times: the same key replaces its builder, and the path connection is
    // remade only when the holder differs.
    if (!m_complete || !m_item)
        return;
    DestinationBuilderHolder *registry = ObservableEnvironment::get<DestinationBuilderHolder>(m_item);
    if (registry && m_destination) {
        if (!m_valueType.isEmpty()) {
            registry->addBuilder(m_valueType, m_destination.data());
        } else {
            const QPointer<QQmlComponent> component = m_destination;
            registry->addLocalBuilder(m_id, [component] { return DestinationView {component, {}, false}; });
            m_registry = registry;
        }
    }
    NavigationPathHolder *holder = ObservableEnvironment::get<NavigationPathHolder>(m_item);
    if (holder != m_pathHolder) {
        // Without this, path changes of the former stack would still reach pathChanged(). On the
        // first pass the connection is empty and disconnecting it has no effect.
        disconnect(m_pathConnection);
        m_pathHolder = holder;
        if (holder)
            m_pathConnection = connect(
                holder, &NavigationPathHolder::pathChanged, this, &NavigationDestination::pathChanged);
    }
}

void NavigationDestination::pathChanged()
{
    if (!m_isPresented || !m_valueType.isEmpty() || !m_pathHolder)
        return;
    const QList<QVariant> path = m_pathHolder->path();
    const QVariant id = QVariant::fromValue(m_id);
    // Being covered by other pages does not count as leaving: with [id, B] the flag stays on, and
    // it turns off only when no entry equals the identifier.
    if (std::none_of(path.cbegin(), path.cend(),
            [&](const QVariant &entry) { return navigation::sameValue(entry, id); }))
        setIsPresented(false);
}

} // namespace mivora

#include "moc_DestinationBuilderHolder.cpp"
