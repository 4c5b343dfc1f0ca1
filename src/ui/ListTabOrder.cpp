#include "ui/ListTabOrder.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopedValueRollback>

#include <algorithm>

namespace mivora {

namespace {

// Room kept around a stop for its focus ring (FocusMark: 4 outside the edges).
constexpr qreal ringRoom = 8;
// A chain longer than this is taken for a loop.
constexpr int chainLimit = 10000;

qreal number(const QObject *object, const char *name)
{
    return object->property(name).toReal();
}

// The value of `key` of the list's enumeration `name` (ListView.Contain, ...).
int enumKey(const QObject *object, const char *name, const char *key)
{
    const QMetaObject *meta = object->metaObject();
    return meta->enumerator(meta->indexOfEnumerator(name)).keyToValue(key);
}

// A Tab press being handed to the window's items by the first order that
// saw it; the orders that saw it too, to act once it has been.
bool deliveringTab = false;
QList<QPointer<ListTabOrder>> waitingOrders;
// The item an order has just given the focus to, for a Tab: to the other
// orders of the window, a move of that Tab as Qt's chain's own is.
QPointer<QQuickItem> redirected;

// Whether the key is one Qt's focus chain moves on: Tab or Shift+Tab, no
// other modifier. `forward` tells which.
bool isTab(const QKeyEvent *key, bool &forward)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
}

// The item Qt's chain moves from for a Tab `focus` leaves unhandled: the
// first of it and its ancestors that takes the focus on Tab, else the root.
QQuickItem *moverOf(QQuickItem *focus)
{
    QQuickItem *item = focus;
    for (; item && item->parentItem(); item = item->parentItem()) {
        if (item->activeFocusOnTab())
            return item;
    }
    return item;
}

// `item`'s path from the root, as child positions.
QList<qsizetype> pathOf(const QQuickItem *item)
{
    QList<qsizetype> path;
    for (; item && item->parentItem(); item = item->parentItem())
        path.prepend(item->parentItem()->childItems().indexOf(item));
    return path;
}

// Whether `a` comes before `b` in the items' tree order (Qt's focus chain order).
bool precedes(const QQuickItem *a, const QQuickItem *b)
{
    const QList<qsizetype> pa = pathOf(a);
    const QList<qsizetype> pb = pathOf(b);
    return std::lexicographical_compare(pa.begin(), pa.end(), pb.begin(), pb.end());
}

} // namespace

ListTabOrder::ListTabOrder(QObject *parent)
    : QObject(parent)
{ }

ListTabOrder::~ListTabOrder()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void ListTabOrder::setStopRole(const QString &role)
{
    if (m_stopRole == role)
        return;
    m_stopRole = role;
    emit stopRoleChanged();
}

QQuickItem *ListTabOrder::clearOf() const
{
    return m_clearOf;
}

void ListTabOrder::setClearOf(QQuickItem *item)
{
    if (m_clearOf == item)
        return;
    m_clearOf = item;
    emit clearOfChanged();
}

void ListTabOrder::componentComplete()
{
    m_list = qobject_cast<QQuickItem *>(parent());
    if (!m_list)
        return;
    watch(m_list->window());
    connect(m_list, &QQuickItem::windowChanged, this, &ListTabOrder::watch);
}

void ListTabOrder::watch(QQuickWindow *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_pending = {};
    if (m_window)
        m_window->installEventFilter(this);
}

bool ListTabOrder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    m_pending = {};
    auto *key = static_cast<QKeyEvent *>(event);
    bool forward = true;
    if (event->type() != QEvent::KeyPress || !isTab(key, forward) || !m_list || !m_list->isVisible())
        return false;
    QQuickItem *focus = m_window->activeFocusItem();
    if (!focus)
        focus = m_window->contentItem();
    m_pending.from = focus;
    m_pending.expected = moverOf(focus)->nextItemInFocusChain(forward);
    m_pending.forward = forward;
    m_pending.viewTop = number(m_list, "contentY");
    if (!waitingOrders.contains(this))
        waitingOrders.append(this);
    if (deliveringTab)
        return false;
    // The focused item and its parents first (Qt's chain moves the focus
    // for a Tab they leave), as the window would; then each order redirects
    // a move of Qt's that concerns its list.
    {
        const QScopedValueRollback delivering(deliveringTab, true);
        QCoreApplication::instance()->notify(watched, event);
    }
    const QList<QPointer<ListTabOrder>> orders = std::exchange(waitingOrders, {});
    for (const QPointer<ListTabOrder> &order : orders) {
        if (order)
            order->afterTab();
    }
    redirected = nullptr;
    return true;
}

void ListTabOrder::afterTab()
{
    const Pending pending = std::exchange(m_pending, {});
    if (!pending.from || !pending.expected || !m_list || !m_window)
        return;
    QQuickItem *now = m_window->activeFocusItem();
    // The focused item let the key go and Qt's chain moved the focus (or
    // another list's order, into or out of this list).
    if (!now)
        return;
    const bool chain = now == pending.expected || pending.expected->isAncestorOf(now);
    if (chain ? !concerns(pending.from, now, pending.forward)
              : now != redirected || !(m_list->isAncestorOf(now) || m_list->isAncestorOf(pending.from)))
        return;
    QQuickItem *next = target(pending.from, pending.forward, pending.viewTop);
    // Out of the list: a focus already out of it stays where it was put.
    if (!next || next == now || (!m_list->isAncestorOf(next) && !m_list->isAncestorOf(now)))
        return;
    redirected = next;
    next->forceActiveFocus(pending.forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool ListTabOrder::concerns(QQuickItem *from, QQuickItem *to, bool forward) const
{
    if (m_list->isAncestorOf(from) || m_list->isAncestorOf(to))
        return true;
    if (from->isAncestorOf(m_list) || to->isAncestorOf(m_list))
        return false;
    // Over the list: it lies between the two in the chain's direction.
    const bool afterFrom = precedes(from, m_list);
    const bool beforeTo = precedes(m_list, to);
    if (!forward)
        return precedes(to, from) ? (!afterFrom && !beforeTo) : (!afterFrom || !beforeTo);
    return precedes(from, to) ? (afterFrom && beforeTo) : (afterFrom || beforeTo);
}

QQuickItem *ListTabOrder::target(QQuickItem *focus, bool forward, qreal viewTop)
{
    readStopRole();
    QQuickItem *next = nullptr;
    if (QQuickItem *row = m_list->isAncestorOf(focus) ? rowOf(focus) : nullptr) {
        const int index = indexOf(row);
        if (index < 0)
            return nullptr;
        const QList<QQuickItem *> stops = stopsOf(row);
        qsizetype at = -1;
        for (qsizetype i = 0; i < stops.size() && at < 0; ++i)
            if (stops[i] == focus || stops[i]->isAncestorOf(focus))
                at = i;
        const qsizetype following = forward ? at + 1 : (at < 0 ? stops.size() : at) - 1;
        if (following >= 0 && following < stops.size())
            next = stops[following];
        else if (const int other = step(index, forward); other >= 0)
            next = find(other, forward, viewTop, [](QQuickItem *) { return true; });
    } else if (!m_list->isAncestorOf(focus)) {
        // Into the list: the stops in view come first.
        const qreal viewBottom = viewTop + m_list->height();
        const int edge = edgeRow(forward, viewTop);
        if (edge >= 0) {
            next = forward
                ? find(edge, true, viewTop, [&](QQuickItem *stop) { return boxOf(stop).bottom() > viewTop; })
                : find(edge, false, viewTop, [&](QQuickItem *stop) { return boxOf(stop).top() < viewBottom; });
            if (!next)
                next = find(edge, !forward, viewTop, [](QQuickItem *) { return true; });
        }
    }
    if (next) {
        show(next, viewTop);
        return next;
    }
    // Nothing more in the list: it stays where it was.
    m_list->setProperty("contentY", viewTop);
    return pastList(focus, forward);
}

QQuickItem *ListTabOrder::find(
    int index, bool down, qreal viewTop, const std::function<bool(QQuickItem *)> &take)
{
    const bool bounded = !m_model || m_role < 0;
    const qreal height = m_list->height();
    const int delta = stepOf(down);
    for (index = bounded ? index : nextStopRow(index, delta); index >= 0;
         index = bounded ? step(index, down) : nextStopRow(index + delta, delta)) {
        QQuickItem *row = madeRow(index);
        if (!row) {
            row = rowAt(index);
            if (!row)
                continue;
        }
        QList<QQuickItem *> stops = stopsOf(row);
        if (!down)
            std::reverse(stops.begin(), stops.end());
        for (QQuickItem *stop : std::as_const(stops))
            if (take(stop))
                return stop;
        // Without the model's word: as far as a screen past the view.
        const QRectF box = boxOf(row);
        if (bounded && (down ? box.top() > viewTop + 2 * height : box.bottom() < viewTop - height))
            return nullptr;
    }
    return nullptr;
}

void ListTabOrder::readStopRole()
{
    auto *model = m_stopRole.isEmpty()
        ? nullptr
        : qobject_cast<QAbstractItemModel *>(m_list->property("model").value<QObject *>());
    if (model != m_model) {
        if (m_model)
            disconnect(m_model, nullptr, this, nullptr);
        m_model = model;
        m_role = -1;
        m_stopRowsRead = false;
        if (model) {
            const auto forget = [this] { m_stopRowsRead = false; };
            connect(model, &QAbstractItemModel::modelReset, this, forget);
            connect(model, &QAbstractItemModel::layoutChanged, this, forget);
            connect(model, &QAbstractItemModel::rowsMoved, this, forget);
            connect(model, &QAbstractItemModel::rowsInserted, this, &ListTabOrder::rowsInserted);
            connect(model, &QAbstractItemModel::rowsRemoved, this, &ListTabOrder::rowsRemoved);
            connect(model, &QAbstractItemModel::dataChanged, this, &ListTabOrder::rowsChanged);
        }
    }
    if (!m_model || m_stopRowsRead)
        return;
    m_role = m_model->roleNames().key(m_stopRole.toUtf8(), -1);
    m_stopRows.clear();
    if (m_role >= 0)
        for (int row = 0, count = m_model->rowCount(); row < count; ++row)
            if (mayHoldStop(row))
                m_stopRows.append(row);
    m_stopRowsRead = true;
}

bool ListTabOrder::mayHoldStop(int row) const
{
    const QVariant value = m_model->data(m_model->index(row, 0), m_role);
    return !value.isValid() || value.toBool();
}

void ListTabOrder::rowsInserted(const QModelIndex &parent, int first, int last)
{
    if (!m_stopRowsRead || parent.isValid())
        return;
    const int count = last - first + 1;
    auto at = std::lower_bound(m_stopRows.begin(), m_stopRows.end(), first);
    for (auto shifted = at; shifted != m_stopRows.end(); ++shifted)
        *shifted += count;
    QList<int> added;
    for (int row = first; row <= last; ++row)
        if (mayHoldStop(row))
            added.append(row);
    m_stopRows.insert(at - m_stopRows.begin(), added.size(), 0);
    std::copy(added.begin(), added.end(), m_stopRows.begin() + (at - m_stopRows.begin()));
}

void ListTabOrder::rowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (!m_stopRowsRead || parent.isValid())
        return;
    const auto from = std::lower_bound(m_stopRows.begin(), m_stopRows.end(), first);
    const auto to = std::upper_bound(m_stopRows.begin(), m_stopRows.end(), last);
    for (auto shifted = to; shifted != m_stopRows.end(); ++shifted)
        *shifted -= last - first + 1;
    m_stopRows.erase(from, to);
}

void ListTabOrder::rowsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (!m_stopRowsRead || topLeft.parent().isValid() || (!roles.isEmpty() && !roles.contains(m_role)))
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const auto at = std::lower_bound(m_stopRows.begin(), m_stopRows.end(), row);
        const bool listed = at != m_stopRows.end() && *at == row;
        if (mayHoldStop(row) && !listed)
            m_stopRows.insert(at, row);
        else if (!mayHoldStop(row) && listed)
            m_stopRows.erase(at);
    }
}

int ListTabOrder::nextStopRow(int row, int delta) const
{
    if (delta > 0) {
        const auto at = std::lower_bound(m_stopRows.cbegin(), m_stopRows.cend(), row);
        return at == m_stopRows.cend() ? -1 : *at;
    }
    const auto at = std::upper_bound(m_stopRows.cbegin(), m_stopRows.cend(), row);
    return at == m_stopRows.cbegin() || row < 0 ? -1 : *(at - 1);
}

QQuickItem *ListTabOrder::pastList(QQuickItem *from, bool forward) const
{
    QQuickItem *item = from;
    for (int i = 0; item && i < chainLimit; ++i) {
        item = item->nextItemInFocusChain(forward);
        if (!item || item == from || !m_list->isAncestorOf(item))
            return item;
    }
    return nullptr;
}

QList<QQuickItem *> ListTabOrder::stopsOf(QQuickItem *row) const
{
    QList<QQuickItem *> stops;
    for (QQuickItem *item = row->nextItemInFocusChain(true);
         item && item != row && row->isAncestorOf(item) && !stops.contains(item) && stops.size() < chainLimit;
         item = item->nextItemInFocusChain(true))
        stops.append(item);
    return stops;
}

QQuickItem *ListTabOrder::rowOf(QQuickItem *item) const
{
    const auto *content = m_list->property("contentItem").value<QQuickItem *>();
    while (item && item->parentItem() != content)
        item = item->parentItem();
    return item;
}

QQuickItem *ListTabOrder::madeRow(int index) const
{
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
    return row;
}

int ListTabOrder::indexOf(QQuickItem *row) const
{
    if (!row)
        return -1;
    // The index at its place; for a row without height (or under another in
    // a transition), the ones next to its neighbours'.
    const qreal x = row->x() + row->width() / 2;
    const qreal ys[] = {row->y() + row->height() / 2, row->y() - 1, row->y() + row->height() + 1};
    for (const qreal y : ys) {
        int near = -1;
        QMetaObject::invokeMethod(m_list, "indexAt", Q_RETURN_ARG(int, near), Q_ARG(qreal, x), Q_ARG(qreal, y));
        for (const int index : {near, near - 1, near + 1})
            if (near >= 0 && index >= 0 && madeRow(index) == row)
                return index;
    }
    return -1;
}

QQuickItem *ListTabOrder::rowAt(int index)
{
    QMetaObject::invokeMethod(m_list, "positionViewAtIndex", Q_ARG(int, index),
        Q_ARG(int, enumKey(m_list, "PositionMode", "Contain")));
    QMetaObject::invokeMethod(m_list, "forceLayout");
    return madeRow(index);
}

int ListTabOrder::edgeRow(bool top, qreal viewTop) const
{
    const qreal viewBottom = viewTop + m_list->height();
    const auto *content = m_list->property("contentItem").value<QQuickItem *>();
    QQuickItem *edge = nullptr;
    int edgeIndex = -1;
    for (QQuickItem *row : content->childItems()) {
        if (!row->isVisible() || row->y() + row->height() <= viewTop || row->y() >= viewBottom)
            continue;
        if (edge && (top ? row->y() >= edge->y() : row->y() <= edge->y()))
            continue;
        if (const int index = indexOf(row); index >= 0) {
            edge = row;
            edgeIndex = index;
        }
    }
    return edgeIndex;
}

int ListTabOrder::stepOf(bool down) const
{
    const bool upward = m_list->property("verticalLayoutDirection").toInt()
        == enumKey(m_list, "VerticalLayoutDirection", "BottomToTop");
    return down == upward ? -1 : 1;
}

int ListTabOrder::step(int index, bool down) const
{
    const int next = index + stepOf(down);
    return next >= 0 && next < m_list->property("count").toInt() ? next : -1;
}

QRectF ListTabOrder::boxOf(QQuickItem *item) const
{
    const auto *content = m_list->property("contentItem").value<QQuickItem *>();
    return item->mapRectToItem(content, item->boundingRect());
}

void ListTabOrder::show(QQuickItem *item, qreal viewTop)
{
    const QRectF box = boxOf(item).adjusted(-ringRoom, -ringRoom, ringRoom, ringRoom);
    const qreal height = m_list->height();
    // An item over the list's lower part (a floating button, shown once the
    // list leaves its end) hides the view below its top.
    qreal shown = height;
    if (m_clearOf) {
        const QRectF over = m_clearOf->mapRectToItem(m_list, m_clearOf->boundingRect());
        const QRectF across = m_list->mapRectFromItem(item, item->boundingRect());
        if (over.left() < across.right() + ringRoom && over.right() > across.left() - ringRoom && over.top() > 0
            && over.top() < height)
            shown = over.top();
    }
    qreal y = viewTop;
    if (box.top() < y || box.height() > shown)
        y = box.top();
    else if (box.bottom() > y + shown)
        y = box.bottom() - shown;
    const qreal least = number(m_list, "originY") - number(m_list, "topMargin");
    const qreal most = number(m_list, "originY") + number(m_list, "contentHeight")
        + number(m_list, "bottomMargin") - height;
    y = std::max(least, std::min(y, most));
    m_list->setProperty("contentY", y);
}

} // namespace mivora

#include "moc_ListTabOrder.cpp"
