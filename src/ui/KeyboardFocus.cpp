/*
 * Watches the focus events of one item and derives from their reasons whether a focus mark should
 * show. Two flags work together: m_shown is what is published now, while m_fromKeyboard remembers
 * how the focus came and outlives a trip to a popup or another window. The filter only observes,
 * so the item still gets its events.
 */
#include "ui/KeyboardFocus.h"

#include <QFocusEvent>
#include <QQuickItem>

namespace mivora {

KeyboardFocus::KeyboardFocus(QObject *parent)
    : QObject(parent)
{ }

KeyboardFocus::~KeyboardFocus()
{
    if (m_item)
        m_item->removeEventFilter(this);
}

QQuickItem *KeyboardFocus::item() const
{
    return m_item;
}

void KeyboardFocus::setItem(QQuickItem *item)
{
    if (m_item == item)
        return;
    if (m_item)
        m_item->removeEventFilter(this);
    m_item = item;
    if (m_item)
        m_item->installEventFilter(this);
    // A new item starts hidden even if it already has the focus; only its next FocusIn can show
    // the mark.
    m_fromKeyboard = false;
    setShown(false);
    emit itemChanged();
}

void KeyboardFocus::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_item || (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut))
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    // Away for a popup or another window and back: as it was.
    const bool returning = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    if (event->type() == QEvent::FocusOut) {
        if (!returning)
            m_fromKeyboard = false;
        // After Tab and a switch to another window, shown turns false but m_fromKeyboard stays
        // true, so coming back shows it again.
        setShown(false);
    } else {
        if (!returning)
            m_fromKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                || reason == Qt::ShortcutFocusReason;
        setShown(m_fromKeyboard);
    }
    return false;
}

} // namespace mivora

#include "moc_KeyboardFocus.cpp"
