#include "ui/KeyClick.h"

#include "ui/KeyRepeat_p.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QQuickItem>
#include <QTimerEvent>

namespace mivora {

namespace {

// How long a release that may be a repeat's waits for the press of its pair
// (the server sends both at once).
constexpr int pairWait = 50;

} // namespace

KeyClick::KeyClick(QObject *parent)
    : QObject(parent)
{ }

KeyClick::~KeyClick()
{
    if (m_item)
        m_item->removeEventFilter(this);
}

void KeyClick::setSpace(bool space)
{
    if (m_space == space)
        return;
    m_space = space;
    if (!space && m_key == Qt::Key_Space)
        setKey(0);
    emit spaceChanged();
}

void KeyClick::setModifiers(int modifiers)
{
    if (m_modifiers == modifiers)
        return;
    m_modifiers = modifiers;
    setKey(0);
    emit modifiersChanged();
}

void KeyClick::componentComplete()
{
    m_item = qobject_cast<QQuickItem *>(parent());
    if (!m_item)
        return;
    m_button = m_item->inherits("QQuickAbstractButton");
    m_item->installEventFilter(this);
}

bool KeyClick::takes(int key) const
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || (m_space && key == Qt::Key_Space);
}

void KeyClick::setKey(int key)
{
    m_pending.stop();
    if (m_key == key)
        return;
    const bool wasHeld = held();
    m_key = key;
    if (held() == wasHeld)
        return;
    if (m_button && m_item) {
        // Down while held; let go, it follows the pointer again.
        const QMetaProperty down
            = m_item->metaObject()->property(m_item->metaObject()->indexOfProperty("down"));
        if (held())
            down.write(m_item, true);
        else
            down.reset(m_item);
    }
    emit heldChanged();
}

void KeyClick::click()
{
    setKey(0);
    const QPointer<QQuickItem> button = m_button ? m_item : nullptr;
    emit clicked();
    if (!button || !button->isEnabled())
        return;
    // The button's own click by its key, as a pointer's click: it toggles a
    // checkable button, triggers its action and emits clicked(), once.
    const QPointer<KeyClick> self(this);
    m_replaying = true;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(button, &press);
    if (button) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(button, &release);
    }
    if (self)
        m_replaying = false;
}

bool KeyClick::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_item || m_replaying)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool press = event->type() == QEvent::KeyPress;
        const QPointer<KeyClick> self(this);
        // The held key: its repeats go, its release clicks, whatever modifiers are held by then.
        if (m_key != 0 && key->key() == m_key) {
            if (!m_pending.isActive()) {
                if (press || key->isAutoRepeat())
                    return true;
                // Let go; or a repeat whose press is still to come: held on until it could have.
                if (!keyRepeat::mayBeRepeat(m_pressedAt, key->timestamp())) {
                    click();
                    return true;
                }
                m_releasedAt = key->timestamp();
                m_settling = false;
                m_pending.start(pairWait, this);
                return true;
            }
            if (!press)
                return true;
            if (key->isAutoRepeat() || keyRepeat::pairs(m_releasedAt, key->timestamp())) {
                m_pending.stop();
                return true;
            }
            // A press of its own: the release before it was one.
            click();
        } else if (m_pending.isActive()) {
            // Another key: so was it.
            click();
        }
        if (!self)
            return false;
        if (!takes(key->key())
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::KeyboardModifiers(m_modifiers))
            return false;
        if (press && !key->isAutoRepeat()) {
            setKey(key->key());
            m_pressedAt = key->timestamp();
        }
        return true;
    }
    case QEvent::FocusOut:
        // A key let go before clicks; one still held clicks nothing.
        if (m_pending.isActive())
            click();
        else
            setKey(0);
        return false;
    default:
        return false;
    }
}

void KeyClick::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_pending.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // A GUI thread busy past the wait finds this timer and the window's events
    // due together, the timer first: one more turn lets a press read by then
    // come first.
    if (!m_settling) {
        m_settling = true;
        m_pending.start(0, this);
        return;
    }
    click();
}

} // namespace mivora

#include "moc_KeyClick.cpp"
