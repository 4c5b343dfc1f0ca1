/*
 * Turns changes to the children, the layout's own geometry and the mirroring into polish requests,
 * and has the subclass's arrange() place the children when Qt calls updatePolish().
 * componentComplete() sets this going: it makes the inner repeater if there is a model or a
 * delegate, then the object that reports mirroring, then asks for the first placement. The
 * repeater's items become children of the layout, so they pass through itemChange() as declared
 * children do. Both helper objects come from QML components kept per engine and shared between
 * layouts.
 */
#include "ui/ChildrenLayout.h"

#include "core/LoggingCategories.h"

#include <QHash>
#include <QQmlEngine>
#include <QQmlProperty>

namespace mivora {

namespace {

// One compiled watcher per engine: it reads LayoutMirroring on its `target`.
QQmlComponent *mirroringWatcher(QQmlEngine *engine)
{
    // The engine owns the component and the map holds only a guarded pointer, so the entry of a
    // destroyed engine reads null and the component is compiled anew if another engine gets the
    // same address.
    static QHash<QQmlEngine *, QPointer<QQmlComponent>> components;
    QPointer<QQmlComponent> &component = components[engine];
    if (!component) {
        component = new QQmlComponent(engine, engine);
        component->setData(
            "import QtQuick\n"
            "QtObject {\n"
            "    property Item target\n"
            "    readonly property bool mirrored: target ? target.LayoutMirroring.enabled : false\n"
            "}\n",
            QUrl(QStringLiteral("qrc:/mivora/LayoutMirroringWatcher.qml")));
    }
    return component;
}

// Repeater components, compiled once each per engine. One is taken for each
// repeater being made: a repeater's delegates may make repeaters of their own
// while it completes, and a component makes one object at a time.
class RepeaterComponents
{
public:
    explicit RepeaterComponents(QQmlEngine *engine)
        : m_engine(engine)
    {
        QList<QPointer<QQmlComponent>> &free = pool()[m_engine];
        // Skips entries whose component has been deleted, and ends with a live component or an
        // empty list. A repeater made while another completes finds the list empty and compiles a
        // second component; both are returned and reused later.
        while (!free.isEmpty() && !m_component)
            m_component = free.takeLast();
        if (!m_component) {
            m_component = new QQmlComponent(engine, engine);
            m_component->setData("import QtQuick\nRepeater {}\n",
                QUrl(QStringLiteral("qrc:/mivora/ChildrenLayoutRepeater.qml")));
        }
    }
    ~RepeaterComponents()
    {
        if (m_component)
            pool()[m_engine].append(m_component);
    }
    // A copy would put the same component back twice, and two repeaters could then be made from it
    // at once.
    RepeaterComponents(const RepeaterComponents &) = delete;
    RepeaterComponents &operator=(const RepeaterComponents &) = delete;

    QQmlComponent &component() const { return *m_component; }

private:
    static QHash<QQmlEngine *, QList<QPointer<QQmlComponent>>> &pool()
    {
        static QHash<QQmlEngine *, QList<QPointer<QQmlComponent>>> components;
        return components;
    }

    QQmlEngine *m_engine;
    QPointer<QQmlComponent> m_component;
};

} // namespace

ChildrenLayout::ChildrenLayout(QQuickItem *parent)
    : QQuickItem(parent)
{ }

void ChildrenLayout::setModel(const QVariant &model)
{
    // There is no test for an unchanged value, unlike in setDelegate(): each assignment emits
    // modelChanged.
    m_model = model;
    ensureRepeater();
    if (m_repeater)
        m_repeater->setProperty("model", m_model);
    emit modelChanged();
}

void ChildrenLayout::setDelegate(QQmlComponent *delegate)
{
    if (m_delegate == delegate)
        return;
    m_delegate = delegate;
    ensureRepeater();
    if (m_repeater)
        m_repeater->setProperty("delegate", QVariant::fromValue(delegate));
    emit delegateChanged();
}

void ChildrenLayout::ensureRepeater()
{
    if (m_repeater || !isComponentComplete() || (!m_model.isValid() && !m_delegate))
        return;
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return;
    // Held until the function returns, so the component goes back to the pool only after
    // completeCreate() or a failed beginCreate().
    const RepeaterComponents taken(engine);
    QQmlComponent &component = taken.component();
    auto *repeater = qobject_cast<QQuickItem *>(component.beginCreate(qmlContext(this)));
    if (!repeater) {
        qCWarning(lcCore) << "layout: no repeater:" << component.errorString();
        return;
    }
    QQmlEngine::setObjectOwnership(repeater, QQmlEngine::CppOwnership);
    repeater->setParent(this);
    // A Repeater puts its items beside itself, in its own parent item; this is what makes them
    // children of the layout.
    repeater->setParentItem(this);
    // Set before completeCreate(), which can run delegate code: a model or delegate assigned to
    // the layout from there finds this repeater and does not make a second one.
    m_repeater = repeater;
    // Set while it is being made, as QML sets properties: the repeater sets
    // up its delegate model when it completes.
    repeater->setProperty("delegate", QVariant::fromValue(m_delegate.data()));
    repeater->setProperty("model", m_model);
    component.completeCreate();
}

void ChildrenLayout::watchMirroring()
{
    QQmlEngine *engine = qmlEngine(this);
    if (m_mirroring || !engine)
        return;
    QQmlComponent *component = mirroringWatcher(engine);
    QObject *watcher = component->beginCreate(qmlContext(this));
    if (!watcher) {
        qCWarning(lcCore) << "layout: no mirroring watcher:" << component->errorString();
        return;
    }
    QQmlEngine::setObjectOwnership(watcher, QQmlEngine::CppOwnership);
    watcher->setParent(this);
    watcher->setProperty("target", QVariant::fromValue(static_cast<QQuickItem *>(this)));
    component->completeCreate();
    m_mirroring = watcher;
    // Connected after completion, so the initial value causes no call here; the relayout() at the
    // end of componentComplete() covers it.
    QQmlProperty(watcher, QStringLiteral("mirrored")).connectNotifySignal(this, SLOT(mirroringChanged()));
}

bool ChildrenLayout::isMirrored() const
{
    return m_mirroring && m_mirroring->property("mirrored").toBool();
}

void ChildrenLayout::mirroringChanged()
{
    relayout();
}

void ChildrenLayout::componentComplete()
{
    // The base call comes first: until it has run, isComponentComplete() is false and
    // ensureRepeater() would return without making anything.
    QQuickItem::componentComplete();
    ensureRepeater();
    watchMirroring();
    relayout();
}

QList<QQuickItem *> ChildrenLayout::arrangedItems() const
{
    QList<QQuickItem *> items;
    const QList<QQuickItem *> children = childItems();
    items.reserve(children.size());
    // isVisible() also takes hidden ancestors into account, so the list is empty while the layout
    // itself is hidden.
    for (QQuickItem *child : children) {
        // Repeaters (ours or declared) make items; they take no place themselves.
        if (child->isVisible() && !child->inherits("QQuickRepeater"))
            items.append(child);
    }
    return items;
}

void ChildrenLayout::updatePolish()
{
    arrange(arrangedItems());
    ++m_layoutCount;
    emit laidOut();
}

void ChildrenLayout::watch(QQuickItem *child)
{
    // Moves of the children are ours; only what changes their size or presence counts.
    for (auto signal : {&QQuickItem::implicitWidthChanged, &QQuickItem::implicitHeightChanged,
             &QQuickItem::widthChanged, &QQuickItem::heightChanged, &QQuickItem::visibleChanged}) {
        // polish() only marks the layout, so a child that changes both width and height before a
        // frame costs one pass. A size that arrange() sets on a child comes back here and asks for
        // another pass.
        connect(child, signal, this, &ChildrenLayout::polish);
    }
}

void ChildrenLayout::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemChildAddedChange) {
        watch(value.item);
        relayout();
    } else if (change == ItemChildRemovedChange) {
        // Drops every connection from the child to the layout, including one a subclass made.
        // Without it a child removed and added again would be connected twice.
        disconnect(value.item, nullptr, this, nullptr);
        relayout();
    }
    QQuickItem::itemChange(change, value);
}

void ChildrenLayout::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // With the default test, going from 100x50 to 100x80 places nothing, while 120x50 does.
    if (placementDependsOn(newGeometry, oldGeometry))
        relayout();
}

} // namespace mivora

#include "moc_ChildrenLayout.cpp"
