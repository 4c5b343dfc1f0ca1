/*
 * Turns presses of one key combination in a window into activated(), once per hold.
 * componentComplete() takes the parent as the item, and watch() keeps an event filter on whichever
 * window holds that item. The filter first hands a matching press on to the window itself and acts
 * only if it comes back unaccepted. The times of the last press and release then tell a new press
 * from a repeat.
 */
#include "ui/KeyShortcut.h"

#include "ui/KeyRepeat_p.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopedValueRollback>

namespace mivora {

KeyShortcut::KeyShortcut(QObject *parent)
    : QObject(parent)
{ }

KeyShortcut::~KeyShortcut()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

QString KeyShortcut::sequence() const
{
    return m_sequence.toString(QKeySequence::PortableText);
}

void KeyShortcut::setSequence(const QString &sequence)
{
    const QKeySequence parsed(sequence, QKeySequence::PortableText);
    if (parsed == m_sequence)
        return;
    m_sequence = parsed;
    m_down = false;
    emit sequenceChanged();
}

void KeyShortcut::componentComplete()
{
    m_item = qobject_cast<QQuickItem *>(parent());
    if (!m_item)
        return;
    watch(m_item->window());
    connect(m_item, &QQuickItem::windowChanged, this, &KeyShortcut::watch);
}

void KeyShortcut::watch(QQuickWindow *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_down = false;
    if (m_window)
        m_window->installEventFilter(this);
}

bool KeyShortcut::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || m_sequence.isEmpty() || m_delivering)
        return false;
    // Its release may go to another window.
    if (event->type() == QEvent::WindowDeactivate)
        m_down = false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Only the first combination counts: "Ctrl+K, Ctrl+S" would fire on Ctrl+K alone.
    const QKeyCombination wanted = m_sequence[0];
    if (key->key() != wanted.key())
        return false;
    if (event->type() == QEvent::KeyRelease) {
        if (m_down && !key->isAutoRepeat()) {
            m_down = false;
            m_mayRepeat = keyRepeat::mayBeRepeat(m_pressedAt, key->timestamp());
            m_releasedAt = key->timestamp();
        }
        return false;
    }
    if ((key->modifiers() & ~Qt::KeypadModifier) != wanted.keyboardModifiers() || !m_item
        || !m_item->isVisible())
        return false;
    // The focused item (and its parents) first: a key one of them takes is theirs.
    const QPointer<KeyShortcut> self(this);
    // Start from ignored, so that accepted afterwards means an item took the press.
    event->ignore();
    {
        // The nested delivery passes through this filter again; the flag lets it by instead of
        // recursing.
        const QScopedValueRollback delivering(m_delivering, true);
        QCoreApplication::instance()->notify(m_window, event);
    }
    if (!self || !m_window || event->isAccepted())
        return true;
    event->accept();
    // A repeat: marked, or a press that makes one with the release just read.
    const bool repeat
        = key->isAutoRepeat() || m_down || (m_mayRepeat && keyRepeat::pairs(m_releasedAt, key->timestamp()));
    m_down = true;
    m_mayRepeat = false;
    if (!repeat) {
        // Repeats leave this time alone, so a hold is measured from its first press. Press at
        // 1000, release at 1500, press at 1501: a repeat, as 500 reaches the 100 ms delay and the
        // gap of 1 is within 10.
        m_pressedAt = key->timestamp();
        emit activated();
    }
    return true;
}

} // namespace mivora

#include "moc_KeyShortcut.cpp"
