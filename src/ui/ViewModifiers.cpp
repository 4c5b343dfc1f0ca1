/*
 * Backs two attached objects: one hides and restores its item, the other records the item's size
 * on appearance. Attached to something that is not an item, both hold a null item and skip the
 * work on it.
 */
#include "ui/ViewModifiers.h"

#include "ui/Appearance.h"

#include <QQuickItem>

namespace mivora {

View::View(QObject *parent)
    : QObject(parent)
    , m_item(qobject_cast<QQuickItem *>(parent))
{ }

void View::setHidden(bool hidden)
{
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    if (m_item) {
        if (hidden) {
            // Saved only on the change to hidden; the equality check above keeps a second hide
            // from recording 0 over, say, 0.6.
            m_shownOpacity = m_item->opacity();
            m_shownEnabled = m_item->isEnabled();
            m_item->setOpacity(0);
            m_item->setEnabled(false);
        } else {
            m_item->setOpacity(m_shownOpacity);
            m_item->setEnabled(m_shownEnabled);
        }
    }
    emit isHiddenChanged();
}

void View::setIgnoresKeyboard(bool ignores)
{
    if (m_ignoresKeyboard == ignores)
        return;
    m_ignoresKeyboard = ignores;
    emit ignoreKeyboardChanged();
}

SaveSize::SaveSize(QObject *parent)
    : QObject(parent)
    , m_item(qobject_cast<QQuickItem *>(parent))
{
    if (!m_item)
        return;
    m_watcher = new AppearanceWatcher(m_item, this);
    connect(m_watcher, &AppearanceWatcher::appeared, this, &SaveSize::save);
    // The item has already appeared, so the save is queued to run from the event loop, after
    // construction has finished.
    if (m_watcher->isAppeared())
        QMetaObject::invokeMethod(this, &SaveSize::save, Qt::QueuedConnection);
}

void SaveSize::save()
{
    if (!m_item)
        return;
    const QSizeF size = m_item->size();
    if (size == m_size)
        return;
    m_size = size;
    emit sizeChanged();
}

} // namespace mivora

#include "moc_ViewModifiers.cpp"
