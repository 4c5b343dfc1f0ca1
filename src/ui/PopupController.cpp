/*
 * Carries a popup from its item being set to its dismissal. contentAppeared() arms the timer; the
 * timer, a caller or a long enough drag ends the showing through setItem(), which cancels what is
 * pending. Drag limits derive from the content size, so the view has to report it before a drag
 * can move the content towards its edge.
 */
#include "ui/PopupController.h"

#include <QPointF>

#include <cmath>

namespace mivora {

PopupController::PopupController(QObject *parent)
    : QObject(parent)
{ }

PopupController::~PopupController()
{
    m_dismissal.cancel();
}

bool PopupController::isPresent(const QVariant &item)
{
    return item.isValid() && !item.isNull();
}

void PopupController::setItem(const QVariant &item)
{
    const bool wasShown = isShown();
    const bool present = isPresent(item);
    // Clearing while nothing is shown stays silent; setting an item again, even an equal one, does
    // notify.
    if (!wasShown && !present)
        return;
    m_item = present ? item : QVariant();
    // Done before the signal: a listener that sets a new item at once must find the timer flag
    // clear, or that item's contentAppeared() would be ignored.
    if (wasShown && !present)
        endShowing();
    emit itemChanged();
}

void PopupController::endShowing()
{
    m_dismissal.cancel();
    m_dismissal = {};
    m_timerStarted = false;
}

void PopupController::setAlignment(Qt::Alignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    emit alignmentChanged();
}

void PopupController::setContentSize(QSizeF size)
{
    if (m_contentSize == size)
        return;
    m_contentSize = size;
    emit contentSizeChanged();
}

void PopupController::setOffset(qreal offset)
{
    if (m_offset == offset)
        return;
    m_offset = offset;
    emit offsetChanged();
}

void PopupController::contentAppeared()
{
    if (!isShown() || m_timerStarted)
        return;
    m_timerStarted = true;
    m_dismissal = MainScheduler::shared().schedule(
        std::chrono::milliseconds(defaultDismissDelay), [this] { setItem(QVariant()); }, this);
}

PopupController::Edge PopupController::dragEdge() const
{
    // Only the edge's centre counts: a corner alignment does not drag.
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    // No horizontal flag at all counts as centred, so plain Qt::AlignTop drags.
    if (horizontal && horizontal != Qt::AlignHCenter)
        return Edge::none;
    const Qt::Alignment vertical = m_alignment & Qt::AlignVertical_Mask;
    if (vertical == Qt::AlignBottom)
        return Edge::bottom;
    if (vertical == Qt::AlignTop)
        return Edge::top;
    return Edge::none;
}

void PopupController::dragMoved(QPointF translation)
{
    if (!m_dragging) {
        // Distance in both directions counts: (6, 8) is exactly 10 and starts the drag, (6, 7)
        // does not. Once started, smaller translations move the content too.
        if (std::hypot(translation.x(), translation.y()) < minimumDragDistance)
            return;
        m_dragging = true;
    }
    const qreal t = translation.y();
    const qreal h = m_contentSize.height();
    switch (dragEdge()) {
    case Edge::bottom:
        // With a height of 200, 150 is accepted; 200 is ignored and the offset stays at its last
        // value.
        if (t < h)
            setOffset(t);
        break;
    case Edge::top:
        if (t > -h)
            setOffset(t);
        break;
    case Edge::none:
        break;
    }
}

void PopupController::dragEnded()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // With a height of 200, a bottom popup released at offset 100 returns to its place, at 101 it
    // is dismissed.
    const qreal h = m_contentSize.height();
    const Edge edge = dragEdge();
    if (edge == Edge::none)
        return;
    // The last accepted offset decides, not where the pointer was released.
    if ((edge == Edge::bottom && m_offset > 0.5 * h) || (edge == Edge::top && m_offset < -0.5 * h))
        setItem(QVariant());
    // Follows a dismissal too, so the next item starts undragged; itemChanged listeners still see
    // the dragged offset.
    setOffset(0);
}

} // namespace mivora

#include "moc_PopupController.cpp"
