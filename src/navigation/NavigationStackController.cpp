/*
 * Keeps three forms of one stack's path in step: the typed path the caller sees (a stored list or
 * a binding), the working path in the holder, which may also carry local destinations, and
 * m_shown, the list last sent out as pages. A caller's change goes from the typed to the working
 * side; a link's push starts on the working side and is written back to the typed one. Equality
 * checks on both sides stop the echoes. No pages are made before appear(); after it, holder
 * changes reach sync(), which sends only the pages past the common beginning.
 */
#include "navigation/NavigationStackController.h"

#include "core/LoggingCategories.h"
#include "navigation/DestinationBuilderHolder.h"
#include "navigation/NavigationPathHolder.h"
#include "navigation/NavigationSteps.h"
#include "navigation/Navigator.h"
#include "platform/version/PlatformVersion.h"
#include "ui/Environment.h"
#include "ui/EnvironmentValues.h"
#include "ui/ObservableEnvironment.h"

namespace mivora {

namespace {

QList<QVariant> normalizedList(const QList<QVariant> &list)
{
    QList<QVariant> result;
    result.reserve(list.size());
    for (const QVariant &element : list)
        result.append(navigation::normalized(element));
    return result;
}

} // namespace

NavigationStackController::NavigationStackController(QObject *parent)
    : QObject(parent)
    , m_holder(new NavigationPathHolder({}, this))
    , m_appender(new PathAppender(this))
    , m_registry(new DestinationBuilderHolder(nullptr, this))
{
    // Navigator changes enter through setTypedPath(), as a caller's assignment does, but they do
    // not mark the path as given by the caller.
    m_navigator = new Navigator(ValueBinding<QList<QVariant>>([this] { return typedPath(); },
                                    [this](const QList<QVariant> &path) { setTypedPath(path); }),
        this);
    const QPointer<NavigationPathHolder> holder = m_holder;
    m_appender->setAppendClosure([this, holder](const QVariant &value) {
        if (holder)
            append(value);
    });
    connect(m_holder, &NavigationPathHolder::pathChanged, this, &NavigationStackController::workingChanged);
}

NavigationStackController::~NavigationStackController()
{
    // Links that outlive the stack find an appender that does nothing.
    m_appender->setAppendClosure({});
}

QVariantList NavigationStackController::path() const
{
    return typedPath();
}

QList<QVariant> NavigationStackController::typedPath() const
{
    // A binding takes precedence: the stored list is neither read nor written while one is set.
    return m_binding ? normalizedList(m_binding->value()) : m_typed;
}

QList<QVariant> NavigationStackController::externalPath() const
{
    if (m_binding)
        return normalizedList(m_binding->value());
    // The stored list can also be filled by links or the navigator. It counts as external only
    // once setPath() has been called; until then the external path is empty.
    return m_hasCallerPath ? m_typed : QList<QVariant>();
}

void NavigationStackController::setPath(const QVariantList &path)
{
    m_hasCallerPath = true;
    setTypedPath(path);
}

void NavigationStackController::setPathBinding(ValueBinding<QList<QVariant>> binding)
{
    m_binding = std::move(binding);
    pathBindingChanged();
}

void NavigationStackController::setPathBinding(const ValueBinding<NBNavigationPath> &binding)
{
    // Adapts the path binding to a list binding, so the rest of the class deals with one kind
    // only.
    setPathBinding(ValueBinding<QList<QVariant>>([binding] { return binding.value().elements; },
        [binding](const QList<QVariant> &elements) {
            NBNavigationPath path = binding.value();
            path.elements = elements;
            binding.setValue(path);
        }));
}

void NavigationStackController::pathBindingChanged()
{
    emit pathChanged();
    typedToWorking(typedPath());
}

void NavigationStackController::setTypedPath(const QList<QVariant> &path)
{
    const QList<QVariant> typed = normalizedList(path);
    if (navigation::sameValues(typed, typedPath()))
        return;
    // The new value must be in place before the working side changes: the holder's signal leads to
    // workingChanged(), which compares with typedPath() and would write again if it still found
    // the old value.
    if (m_binding)
        m_binding->setValue(typed);
    else
        m_typed = typed;
    emit pathChanged();
    typedToWorking(typed);
}

void NavigationStackController::setDataType(const QString &type)
{
    if (m_dataType == type)
        return;
    m_dataType = type;
    emit dataTypeChanged();
}

void NavigationStackController::setItem(QQuickItem *item)
{
    if (m_item == item)
        return;
    // The observer watches the old item, so it goes with it. Clearing the route makes the next
    // updateRoute() write the flag to the new item even when the route itself is unchanged.
    delete m_observer;
    m_observer = nullptr;
    m_route.reset();
    m_item = item;
    emit itemChanged();
    placeInEnvironment();
}

QQmlComponent *NavigationStackController::emptyView() const
{
    return m_registry->mockEmptyView;
}

void NavigationStackController::setEmptyView(QQmlComponent *component)
{
    if (m_registry->mockEmptyView == component)
        return;
    m_registry->mockEmptyView = component;
    emit emptyViewChanged();
}

bool NavigationStackController::usesSystemRoute() const
{
    const UseNavigationStackPolicy policy
        = m_item ? Environment::useNavigationStackOf(m_item) : UseNavigationStackPolicy::whenAvailable;
    // Both conditions must hold: a version below 16.0 or any other policy selects the stepped
    // route. Without an item, only the version decides.
    return PlatformVersion::isAtLeast(16, 0) && policy == UseNavigationStackPolicy::whenAvailable;
}

QVariantList NavigationStackController::workingPath() const
{
    return m_holder->path();
}

void NavigationStackController::setTransitionRunning(bool running)
{
    // Cleared before the early return, so a report of "not running" ends the push guard even if no
    // running transition was ever reported.
    if (!running)
        m_pushing = false;
    if (m_transitionRunning == running)
        return;
    m_transitionRunning = running;
    emit transitionRunningChanged();
}

void NavigationStackController::componentComplete()
{
    placeInEnvironment();
}

void NavigationStackController::placeInEnvironment()
{
    if (!m_item)
        return;
    ObservableEnvironment::set<NavigationPathHolder>(m_item, m_holder);
    ObservableEnvironment::set<PathAppender>(m_item, m_appender);
    ObservableEnvironment::set<DestinationBuilderHolder>(m_item, m_registry);
    ObservableEnvironment::set<Navigator>(m_item, m_navigator);
    // May run several times for one item, from setItem() and componentComplete(); the check keeps
    // it to one observer and one connection.
    if (!m_observer) {
        m_observer = new EnvironmentObserver(m_item, this);
        connect(m_observer, &EnvironmentObserver::changed, this, &NavigationStackController::updateRoute);
    }
    updateRoute();
}

void NavigationStackController::updateRoute()
{
    const bool system = usesSystemRoute();
    // An empty m_route equals neither true nor false, so the first call for an item always goes
    // on. The new route is stored before the environment is written, so a nested call caused by
    // that write returns here.
    if (m_route == system)
        return;
    m_route = system;
    if (m_item)
        EnvironmentValues::set(m_item, Environment::isWithinNavigationStackKey, system);
    emit routeChanged();
}

QList<QVariant> NavigationStackController::typedFrom(const QList<QVariant> &working) const
{
    // Without a data type nothing is filtered, and local destinations appear in the typed path
    // too.
    if (m_dataType.isEmpty())
        return working;
    const ScreenTypeRegistry &registry = ScreenTypeRegistry::shared();
    QList<QVariant> typed;
    for (const QVariant &element : working) {
        // With a data type matching A and B, working [A, local, B] gives typed [A, B]. An element
        // that is neither a match nor a local destination ends the process through qFatal.
        if (registry.matches(element, m_dataType))
            typed.append(element);
        else if (element.metaType() != QMetaType::fromType<LocalDestinationID>())
            qFatal(
                "Cannot add %s to stack of %s", qPrintable(registry.nameOf(element)), qPrintable(m_dataType));
    }
    return typed;
}

// The comparison leaves out local destinations when a data type is set. With working [A, local], a
// typed [A] changes nothing and the local page stays, while a typed [A, B] replaces the whole
// working path and drops it.
void NavigationStackController::typedToWorking(const QList<QVariant> &typed)
{
    updateRoute();
    // The echo of a change that began on the working side stops here.
    if (navigation::sameValues(typedFrom(m_holder->path()), typed))
        return;
    // Before appear() no pages exist, so the path can be set at once, as on the system route.
    // Otherwise it is handed over as a stepped change.
    if (!m_started || usesSystemRoute()) {
        setWorkingPath(typed);
        return;
    }
    withDelaysIfUnsupported(m_holder, "path", [typed](QList<QVariant> &path) { path = typed; });
}

void NavigationStackController::setWorkingPath(const QList<QVariant> &path)
{
    // A push, a back step or a cut ends the stepped change under way: its
    // next step would undo this one.
    navigation::detail::supersede({m_holder, "path"});
    m_holder->setPath(path);
}

void NavigationStackController::workingChanged()
{
    emit workingPathChanged();
    // The typed side is updated before the pages. setTypedPath() calls back into typedToWorking(),
    // which finds both sides equal and stops.
    const QList<QVariant> typed = typedFrom(m_holder->path());
    if (!navigation::sameValues(typed, typedPath()))
        setTypedPath(typed);
    if (m_started)
        sync(true);
}

void NavigationStackController::appear()
{
    if (m_started)
        return;
    updateRoute();
    const bool system = usesSystemRoute();
    // Taken before the cut below, because that cut is written back to the typed side. With a
    // caller's [A, B, C] the working path becomes [A], and the saved target then brings B and C
    // back.
    const QList<QVariant> target = externalPath();
    if (!system) {
        const QList<QVariant> working = m_holder->path();
        setWorkingPath(working.isEmpty() ? QList<QVariant>() : working.first(1));
    }
    // Set only after the cut, so the cut itself makes no pages. sync(false) then shows the first
    // page without animation, and later changes of the holder are animated.
    m_started = true;
    sync(false);
    if (!system)
        withDelaysIfUnsupported(m_holder, "path", [target](QList<QVariant> &path) { path = target; });
}

void NavigationStackController::sync(bool animated)
{
    const QList<QVariant> working = m_holder->path();
    // Counts the equal elements at the start of both lists. Shown [A, B, C] and working [A, D]
    // give keep = 1 and one new page, D. A pure pop gives no pages, but the signal still goes out
    // with the smaller keep.
    qsizetype keep = 0;
    while (keep < m_shown.size() && keep < working.size()
        && navigation::sameValue(m_shown.at(keep), working.at(keep)))
        ++keep;
    if (keep == m_shown.size() && keep == working.size())
        return;
    QVariantList pages;
    for (qsizetype i = keep; i < working.size(); ++i) {
        const DestinationView view = m_registry->build(working.at(i));
        pages.append(QVariantMap {
            {QStringLiteral("component"), QVariant::fromValue(view.component.data())},
            {QStringLiteral("value"), view.value},
            {QStringLiteral("passesValue"), view.passesValue},
        });
    }
    // Compared before m_shown is overwritten. Replacing [A, B] by [A, C] sends a page but leaves
    // the depth alone.
    const bool depthChanges = m_shown.size() != working.size();
    // Updated before the signals, so a slot that changes the path and re-enters sync() compares
    // with the new list.
    m_shown = working;
    m_pushing = animated && !pages.isEmpty();
    emit pagesChanged(static_cast<int>(keep), pages, animated);
    if (depthChanges)
        emit depthChanged();
}

void NavigationStackController::append(const QVariant &value)
{
    QList<QVariant> path = m_holder->path();
    // Catches a double tap: the same value again is dropped while its page moves in. A different
    // value still goes through, and so does an equal one once the transition has ended.
    if (m_pushing && !path.isEmpty() && navigation::sameValue(path.last(), value)) {
        qCInfo(lcNavigation, "A second push of the top value while it moves in was ignored");
        return;
    }
    path.append(value);
    setWorkingPath(path);
}

void NavigationStackController::showAgain()
{
    if (!m_started || m_shown.isEmpty())
        return;
    // With nothing counted as shown, sync() finds no common beginning and sends all pages again
    // from index 0, without animation.
    m_shown.clear();
    emit depthChanged();
    sync(false);
}

bool NavigationStackController::goBack()
{
    if (!m_started || m_shown.isEmpty())
        return false;
    // Cuts the working path, not the typed one, so a local destination on top can be left too: [A,
    // local] becomes [A]. workingChanged() then updates the typed side where it differs.
    setWorkingPath(m_holder->path().first(m_shown.size() - 1));
    return true;
}

} // namespace mivora

#include "moc_NavigationStackController.cpp"
