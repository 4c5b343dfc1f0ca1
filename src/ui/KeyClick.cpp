#include "ui/KeyClick.h"

#include <QKeyEvent>
#include <QQuickItem>

namespace mivora {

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
    if (m_item)
        m_item->installEventFilter(this);
}

bool KeyClick::takes(int key) const
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || (m_space && key == Qt::Key_Space);
}

void KeyClick::setKey(int key)
{
    if (m_key == key)
        return;
    const bool wasHeld = held();
    m_key = key;
    if (held() != wasHeld)
        emit heldChanged();
}

bool KeyClick::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_item)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool press = event->type() == QEvent::KeyPress;
        // The held key: its repeats go, its release clicks, whatever modifiers are held by then.
        if (m_key != 0 && key->key() == m_key) {
            if (!press && !key->isAutoRepeat()) {
                setKey(0);
                emit clicked();
            }
            return true;
        }
        if (!takes(key->key())
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::KeyboardModifiers(m_modifiers))
            return false;
        if (press && !key->isAutoRepeat())
            setKey(key->key());
        return true;
    }
    case QEvent::FocusOut:
        setKey(0);
        return false;
    default:
        return false;
    }
}

} // namespace mivora

#include "moc_KeyClick.cpp"
