/*
 * Follows one press at a time, over the area or its children, and ends text editing on a tap or a
 * drag. Events meant for children come through childMouseEventFilter(), which lets them all go on;
 * those no child took come to the area's own handlers. Both feed pressed(), moved() and released()
 * and share their flags, so one press may pass through both paths. dismiss() then does the work,
 * or hands it to the replacement shared by all areas.
 */
#include "ui/KeyboardDismissArea.h"

#include "ui/UiHelpers.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QTouchEvent>

#include <cmath>

namespace mivora {

namespace {

// Function-local, so it exists from its first use whatever the order of static construction.
std::function<void(KeyboardDismissArea::Trigger)> &replacementSlot()
{
    static std::function<void(KeyboardDismissArea::Trigger)> replacement;
    return replacement;
}

// A list takes presses only to flick them.
bool isFlickable(const QQuickItem *item)
{
    return item && item->inherits("QQuickFlickable");
}

bool isEditedItem(const QQuickItem *target)
{
    if (!target || !target->window())
        return false;
    const QQuickItem *focused = target->window()->activeFocusItem();
    // The content item is an ancestor of every other item in the window; counting it as edited
    // would exempt every drag.
    return focused && focused != target->window()->contentItem()
        && (focused == target || focused->isAncestorOf(target));
}

} // namespace

KeyboardDismissArea::KeyboardDismissArea(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this childMouseEventFilter() is never called, and presses taken by children go
    // unseen.
    setFiltersChildMouseEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
}

void KeyboardDismissArea::setReplacement(std::function<void(Trigger)> replacement)
{
    replacementSlot() = std::move(replacement);
}

bool KeyboardDismissArea::childMouseEventFilter(QQuickItem *item, QEvent *event)
{
    // Observe only: never filter the event away, never grab.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin: {
        auto *pointer = static_cast<QPointerEvent *>(event);
        if (pointer->pointCount() > 0 && !m_tracking)
            pressed(item, pointer->point(0).scenePosition(), false);
        else if (isFlickable(item))
            m_onSelf = true; // an item before it let the press go by
        break;
    }
    case QEvent::MouseMove:
    case QEvent::TouchUpdate: {
        auto *pointer = static_cast<QPointerEvent *>(event);
        if (pointer->pointCount() > 0)
            moved(pointer->point(0).scenePosition());
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
        // A press a list inside took, released where it began: a tap.
        if (m_tracking && m_onSelf && !m_moved)
            dismiss(Trigger::tap);
        released();
        break;
    case QEvent::TouchCancel:
        released();
        break;
    default:
        break;
    }
    return false;
}

void KeyboardDismissArea::mousePressEvent(QMouseEvent *event)
{
    // Reached here: nothing inside took the press.
    if (m_tracking)
        m_onSelf = true;
    else
        pressed(this, event->scenePosition(), true);
    // Accepting keeps the area the grabber, so the moves and the release come here too.
    event->accept();
}

void KeyboardDismissArea::mouseMoveEvent(QMouseEvent *event)
{
    moved(event->scenePosition());
}

void KeyboardDismissArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_tracking && m_onSelf && !m_moved)
        dismiss(Trigger::tap);
    released();
    event->accept();
}

// The area lost the pointer, for instance to a list that starts to flick: the press is forgotten,
// so its release makes no tap.
void KeyboardDismissArea::mouseUngrabEvent()
{
    released();
}

void KeyboardDismissArea::touchEvent(QTouchEvent *event)
{
    if (event->pointCount() == 0)
        return;
    const QPointF position = event->point(0).scenePosition();
    switch (event->type()) {
    case QEvent::TouchBegin:
        // Already tracking means the child filter saw this touch first; its start point and
        // edited-item flag stay.
        if (m_tracking)
            m_onSelf = true;
        else
            pressed(this, position, true);
        break;
    case QEvent::TouchUpdate:
        moved(position);
        break;
    case QEvent::TouchEnd:
        if (m_tracking && m_onSelf && !m_moved)
            dismiss(Trigger::tap);
        released();
        break;
    default:
        released();
        break;
    }
    event->accept();
}

void KeyboardDismissArea::pressed(QQuickItem *target, QPointF scenePosition, bool onSelf)
{
    m_tracking = true;
    // A tap on a list inside is a tap on the area.
    m_onSelf = onSelf || isFlickable(target);
    m_onEditedItem = !onSelf && isEditedItem(target);
    m_dragging = false;
    m_moved = false;
    m_start = scenePosition;
}

void KeyboardDismissArea::moved(QPointF scenePosition)
{
    if (!m_tracking || m_onEditedItem)
        return;
    const QPointF delta = scenePosition - m_start;
    // A move of (3, 4) is 5 px long and rules out a tap; (6, 8) is 10 px and begins a drag. A
    // press that ends in between does neither.
    const qreal distance = std::hypot(delta.x(), delta.y());
    if (distance >= tapSlop)
        m_moved = true;
    if (!m_dragging && distance < dragDistance)
        return;
    // Once set, every later move of this press dismisses again, even one back near the start.
    m_dragging = true;
    dismiss(Trigger::drag);
}

void KeyboardDismissArea::released()
{
    m_tracking = false;
    m_onSelf = false;
    m_onEditedItem = false;
    m_dragging = false;
    m_moved = false;
}

void KeyboardDismissArea::dismiss(Trigger trigger)
{
    // A replacement takes over both triggers. Otherwise a tap ends editing without naming a
    // window, and a drag only in the key window, if there is one.
    if (const auto &replacement = replacementSlot()) {
        replacement(trigger);
    } else if (trigger == Trigger::tap) {
        ui::endEditing();
    } else if (QWindow *key = ui::keyWindow()) {
        ui::endEditing(key);
    }
    emit dismissed(trigger);
}

} // namespace mivora

#include "moc_KeyboardDismissArea.cpp"
