/*
 * Values live in nodes, one per item that needs one, found through a single static registry and
 * keyed by the address of the EnvironmentKey. A read walks the live item chain outward and needs
 * no links between nodes. The links serve change notices alone: an observer links its item's node
 * and those of the outer items, so that a set, a reset or a move can walk back down to the
 * observers inside. Nodes are QObject children of their items and also delete themselves once
 * neither a value nor a watcher needs them, so pointers to them must be guarded across any signal.
 */
#include "ui/EnvironmentValues.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QSet>

namespace mivora {

EnvironmentKey::EnvironmentKey(const char *name, std::function<QVariant()> makeDefault, Default policy)
    : m_name(name)
    , m_makeDefault(std::move(makeDefault))
    , m_policy(policy)
{ }

QVariant EnvironmentKey::defaultValue() const
{
    // Without a factory the default is an invalid QVariant.
    if (!m_makeDefault)
        return {};
    if (m_policy == Default::eachRead)
        return m_makeDefault();
    // If the factory throws, the flag stays unset and the next read tries again. The factory must
    // not read this key's own default: entering call_once again on the same flag would deadlock.
    std::call_once(m_once, [this] { m_default = m_makeDefault(); });
    return m_default;
}

// What the environment keeps for one item: the values it set, and, while an
// observer at or below it needs to hear of changes, its link in a mirror of the
// item tree (its parent's node and the nodes of its watched children).
class EnvironmentNode : public QObject
{
    Q_OBJECT

public:
    explicit EnvironmentNode(QQuickItem *item);
    ~EnvironmentNode() override;

    // Gives null for an item without a node; reads use this so that they create none.
    static EnvironmentNode *find(const QQuickItem *item) { return registry().value(item); }
    static EnvironmentNode *ensure(QQuickItem *item);

    void addObserver(EnvironmentObserver *observer);
    void removeObserver(EnvironmentObserver *observer);
    // Tells every observer at or below this node.
    void notifySubtree();
    // Drops the node when nothing needs it any more.
    void releaseIfUnused();

    QHash<const EnvironmentKey *, QVariant> values;

private:
    static QHash<const QQuickItem *, EnvironmentNode *> &registry()
    {
        static QHash<const QQuickItem *, EnvironmentNode *> nodes;
        return nodes;
    }

    bool isWatched() const { return !m_observers.isEmpty() || !m_children.isEmpty(); }
    void linkUp();
    void unlink();
    void watchPopup();

private slots:
    // The item (or its popup) moved: follow the new chain.
    void relink();

private:
    // Serves as the registry key even in the destructor, where the QQuickItem part of the item may
    // already be gone, so it must not be dereferenced there.
    const QQuickItem *m_item;
    EnvironmentNode *m_parent = nullptr;
    QSet<EnvironmentNode *> m_children;
    QList<EnvironmentObserver *> m_observers;
    QPointer<QObject> m_popup;
    // Kept apart from m_parent because the outermost node is linked yet has no parent.
    bool m_linked = false;
};

namespace {

// A Controls popup shows its content in an item of its own, made by the popup
// (its QObject parent) and placed in the window's overlay.
QObject *popupOf(const QQuickItem *item)
{
    // Matching by class name avoids a dependency on the private headers of Qt Quick Controls.
    QObject *owner = item->parent();
    return owner && owner->inherits("QQuickPopup") && item->inherits("QQuickPopupItem") ? owner : nullptr;
}

} // namespace

EnvironmentNode::EnvironmentNode(QQuickItem *item)
    : QObject(item)
    , m_item(item)
{
    registry().insert(item, this);
    connect(item, &QQuickItem::parentChanged, this, &EnvironmentNode::relink);
    watchPopup();
}

EnvironmentNode::~EnvironmentNode()
{
    // Leaves the registry first, so that reads made by observers notified below no longer find
    // this node.
    registry().remove(m_item);
    const bool hadValues = !values.isEmpty();
    const auto children = m_children;
    // Children are detached before anything is notified, so none of them can reach back into this
    // dying node.
    for (EnvironmentNode *child : children) {
        child->m_parent = nullptr;
        child->m_linked = false;
    }
    m_children.clear();
    // An observer may outlive the item; with a null node its destructor skips removeObserver.
    for (EnvironmentObserver *observer : std::as_const(m_observers))
        observer->m_node = nullptr;
    // The release may delete the parent, and in turn nodes further out, so m_parent is not used
    // after it.
    if (m_parent) {
        m_parent->m_children.remove(this);
        m_parent->releaseIfUnused();
    }
    // The items inside (a popup's content, whose popup outlived its parent)
    // lost what this one provided; they find their new chain once this item is gone.
    for (EnvironmentNode *child : children) {
        // The call is queued because the item chain is still being torn down here. Since m_linked
        // was cleared above, relink() will then link the child afresh and notify its observers
        // again. Qt drops the queued call if the child dies first.
        if (hadValues)
            child->notifySubtree();
        QMetaObject::invokeMethod(child, "relink", Qt::QueuedConnection);
    }
}

EnvironmentNode *EnvironmentNode::ensure(QQuickItem *item)
{
    if (EnvironmentNode *node = find(item))
        return node;
    return new EnvironmentNode(item);
}

// Follows the popup that currently owns the item. The string-based connect works on a plain
// QObject, without the popup's C++ type.
void EnvironmentNode::watchPopup()
{
    QObject *popup = popupOf(m_item);
    if (popup == m_popup)
        return;
    if (m_popup)
        disconnect(m_popup, nullptr, this, nullptr);
    m_popup = popup;
    if (popup)
        connect(popup, SIGNAL(parentChanged()), this, SLOT(relink()), Qt::UniqueConnection);
}

// Links this node and then the outer ones, creating nodes for items that have none, and stops at
// the first that is already linked. An observer on A, inside B, inside C, yields three nodes, with
// C linked to a null parent.
void EnvironmentNode::linkUp()
{
    if (m_linked || !isWatched())
        return;
    m_linked = true;
    QQuickItem *parentItem = EnvironmentValues::environmentParent(m_item);
    m_parent = parentItem ? ensure(parentItem) : nullptr;
    if (m_parent) {
        // Must come before the parent's linkUp(), which does nothing for a node that has neither
        // observers nor children.
        m_parent->m_children.insert(this);
        m_parent->linkUp();
    }
}

void EnvironmentNode::unlink()
{
    if (!m_linked)
        return;
    m_linked = false;
    // m_parent is cleared first; the release can then delete the parent, which unlinks itself in
    // the same way, so a chain of unused nodes goes in one call.
    if (EnvironmentNode *parent = std::exchange(m_parent, nullptr)) {
        parent->m_children.remove(this);
        parent->releaseIfUnused();
    }
}

// Also reached through the queued call from an outer node's destructor, in which case the node is
// unlinked but still watched. It may delete this node when nothing uses it.
void EnvironmentNode::relink()
{
    watchPopup();
    if (!m_linked) {
        if (isWatched()) {
            linkUp();
            notifySubtree();
        } else {
            releaseIfUnused();
        }
        return;
    }
    // A popup's item can change its visual parent while the popup's own parent stays the same; the
    // chain is then unchanged and nobody is notified.
    if (QPointer<EnvironmentNode> parent = m_parent;
        parent && EnvironmentValues::environmentParent(m_item) == parent->m_item)
        return;
    unlink();
    linkUp();
    notifySubtree();
}

void EnvironmentNode::addObserver(EnvironmentObserver *observer)
{
    m_observers.append(observer);
    linkUp();
}

void EnvironmentNode::removeObserver(EnvironmentObserver *observer)
{
    m_observers.removeOne(observer);
    if (!isWatched())
        unlink();
    // May delete this node, so it has to be the last statement.
    releaseIfUnused();
}

// Depth first, a node's observers before those of its children. Children are read after the node's
// observers have run, so nodes linked by a handler are visited too.
void EnvironmentNode::notifySubtree()
{
    // Observers may react by setting values or creating readers: walk a copy.
    QList<QPointer<EnvironmentNode>> pending {this};
    while (!pending.isEmpty()) {
        // The guarded pointers skip nodes that a handler deleted while they were waiting.
        QPointer<EnvironmentNode> node = pending.takeLast();
        if (!node)
            continue;
        const QList<EnvironmentObserver *> observers = node->m_observers;
        for (EnvironmentObserver *observer : observers) {
            // A handler may have destroyed this observer or the node itself. The lookup compares
            // addresses, so a stale pointer is never dereferenced.
            if (node && node->m_observers.contains(observer))
                emit observer->changed();
        }
        if (node) {
            for (EnvironmentNode *child : std::as_const(node->m_children))
                pending.append(child);
        }
    }
}

void EnvironmentNode::releaseIfUnused()
{
    if (isWatched() || !values.isEmpty())
        return;
    // Unlinking lets the outer nodes go as well. Callers must not touch the node after this call
    // unless they hold a QPointer to it.
    unlink();
    delete this;
}

void EnvironmentValues::set(QQuickItem *item, const EnvironmentKey &key, const QVariant &value)
{
    if (!item)
        return;
    EnvironmentNode *node = EnvironmentNode::ensure(item);
    const auto it = node->values.constFind(&key);
    // The types are compared too, because QVariant equality converts between numbers: int 1 equals
    // double 1.0, and the change of type would be lost. An invalid QVariant is stored like any
    // other value and hides outer ones.
    if (it != node->values.cend() && it->metaType() == value.metaType() && *it == value)
        return;
    node->values.insert(&key, value);
    node->notifySubtree();
}

void EnvironmentValues::reset(QQuickItem *item, const EnvironmentKey &key)
{
    EnvironmentNode *node = item ? EnvironmentNode::find(item) : nullptr;
    if (!node || !node->values.remove(&key))
        return;
    // A handler may destroy the item, and its node with it, during the notification.
    QPointer<EnvironmentNode> guard(node);
    node->notifySubtree();
    if (guard)
        guard->releaseIfUnused();
}

bool EnvironmentValues::isSetOn(const QQuickItem *item, const EnvironmentKey &key)
{
    const EnvironmentNode *node = item ? EnvironmentNode::find(item) : nullptr;
    return node && node->values.contains(&key);
}

// The optional tells a key set to an invalid QVariant apart from one that was not set at all.
std::optional<QVariant> EnvironmentValues::explicitValue(const QQuickItem *item, const EnvironmentKey &key)
{
    for (const QQuickItem *current = item; current; current = environmentParent(current)) {
        if (const EnvironmentNode *node = EnvironmentNode::find(current)) {
            const auto it = node->values.constFind(&key);
            if (it != node->values.cend())
                return *it;
        }
    }
    return std::nullopt;
}

QVariant EnvironmentValues::value(const QQuickItem *item, const EnvironmentKey &key)
{
    if (auto found = explicitValue(item, key))
        return *found;
    return key.defaultValue();
}

QQuickItem *EnvironmentValues::environmentParent(const QQuickItem *item)
{
    if (!item)
        return nullptr;
    // A popup without a parent item gives null here, which ends the chain.
    if (QObject *popup = popupOf(item))
        return popup->property("parent").value<QQuickItem *>();
    return item->parentItem();
}

EnvironmentObserver::EnvironmentObserver(QQuickItem *item, QObject *parent)
    : QObject(parent)
{
    // With no item the observer stays without a node and never emits changed().
    if (!item)
        return;
    m_node = EnvironmentNode::ensure(item);
    m_node->addObserver(this);
}

EnvironmentObserver::~EnvironmentObserver()
{
    // Null when the item was destroyed before the observer.
    if (m_node)
        m_node->removeObserver(this);
}

} // namespace mivora

#include "EnvironmentValues.moc"

#include "moc_EnvironmentValues.cpp"
