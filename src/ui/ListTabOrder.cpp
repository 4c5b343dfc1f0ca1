#include "ui/ListTabOrder.h"

#include <QKeyEvent>
#include <QMetaEnum>
#include <QQuickItem>
#include <QQuickWindow>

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

} // namespace

ListTabOrder::ListTabOrder(QObject *parent)
    : QObject(parent)
{ }

ListTabOrder::~ListTabOrder()
{
    if (m_window)
        m_window->removeEventFilter(this);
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
    if (m_window)
        m_window->installEventFilter(this);
}

bool ListTabOrder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::KeyPress || !m_list || !m_list->isVisible())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    bool forward = true;
    if (key->key() == Qt::Key_Backtab
        || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier)))
        forward = false;
    else if (key->key() != Qt::Key_Tab)
        return false;
    QQuickItem *focus = m_window->activeFocusItem();
    if (!focus)
        focus = m_window->contentItem();
    QQuickItem *next = target(focus, forward);
    if (!next)
        return false;
    next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QQuickItem *ListTabOrder::target(QQuickItem *focus, bool forward)
{
    const qreal viewTop = number(m_list, "contentY");
    QQuickItem *next = nullptr;
    if (m_list->isAncestorOf(focus)) {
        QQuickItem *row = rowOf(focus);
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
            next = find(other, forward, [](QQuickItem *) { return true; });
    } else {
        // Qt's chain would go into the list: the stops in view come first.
        QQuickItem *entry = focus->nextItemInFocusChain(forward);
        if (!entry || !m_list->isAncestorOf(entry))
            return nullptr;
        const qreal viewBottom = viewTop + m_list->height();
        const int edge = edgeRow(forward);
        if (edge >= 0) {
            next = forward
                ? find(edge, true, [&](QQuickItem *stop) { return boxOf(stop).bottom() > viewTop; })
                : find(edge, false, [&](QQuickItem *stop) { return boxOf(stop).top() < viewBottom; });
            if (!next)
                next = find(edge, !forward, [](QQuickItem *) { return true; });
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

QQuickItem *ListTabOrder::find(int index, bool down, const std::function<bool(QQuickItem *)> &take)
{
    for (; index >= 0; index = step(index, down)) {
        QQuickItem *row = rowAt(index);
        if (!row)
            continue;
        QList<QQuickItem *> stops = stopsOf(row);
        if (!down)
            std::reverse(stops.begin(), stops.end());
        for (QQuickItem *stop : std::as_const(stops))
            if (take(stop))
                return stop;
    }
    return nullptr;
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

int ListTabOrder::indexOf(QQuickItem *row) const
{
    if (!row)
        return -1;
    int index = -1;
    QMetaObject::invokeMethod(m_list, "indexAt", Q_RETURN_ARG(int, index),
        Q_ARG(qreal, row->x() + row->width() / 2), Q_ARG(qreal, row->y() + row->height() / 2));
    QQuickItem *found = nullptr;
    if (index >= 0)
        QMetaObject::invokeMethod(
            m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, index));
    if (found == row)
        return index;
    const int count = m_list->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, i));
        if (found == row)
            return i;
    }
    return -1;
}

QQuickItem *ListTabOrder::rowAt(int index)
{
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
    if (row)
        return row;
    QMetaObject::invokeMethod(m_list, "positionViewAtIndex", Q_ARG(int, index),
        Q_ARG(int, enumKey(m_list, "PositionMode", "Contain")));
    QMetaObject::invokeMethod(m_list, "forceLayout");
    QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
    return row;
}

int ListTabOrder::edgeRow(bool top) const
{
    const qreal viewTop = number(m_list, "contentY");
    const qreal viewBottom = viewTop + m_list->height();
    const int count = m_list->property("count").toInt();
    int edge = -1;
    qreal best = 0;
    for (int i = 0; i < count; ++i) {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
        if (!row || row->y() + row->height() <= viewTop || row->y() >= viewBottom)
            continue;
        if (edge < 0 || (top ? row->y() < best : row->y() > best)) {
            edge = i;
            best = row->y();
        }
    }
    return edge;
}

int ListTabOrder::step(int index, bool down) const
{
    const bool upward = m_list->property("verticalLayoutDirection").toInt()
        == enumKey(m_list, "VerticalLayoutDirection", "BottomToTop");
    const int next = index + (down == upward ? -1 : 1);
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
    qreal y = viewTop;
    if (box.top() < y || box.height() > height)
        y = box.top();
    else if (box.bottom() > y + height)
        y = box.bottom() - height;
    const qreal least = number(m_list, "originY") - number(m_list, "topMargin");
    const qreal most = number(m_list, "originY") + number(m_list, "contentHeight")
        + number(m_list, "bottomMargin") - height;
    y = std::max(least, std::min(y, most));
    m_list->setProperty("contentY", y);
}

} // namespace mivora

#include "moc_ListTabOrder.cpp"
