/*
 * Passes on taps from the shared status bar while the attached item appears; a parent that is not
 * a QQuickItem gets no watcher and hence no taps.
 */
#include "ui/StatusBarTap.h"

#include "platform/statusbar/StatusBar.h"
#include "ui/Appearance.h"

namespace mivora {

StatusBarTap::StatusBarTap(QObject *parent)
    : QObject(parent)
{
    if (auto *item = qobject_cast<QQuickItem *>(parent))
        m_watcher = new AppearanceWatcher(item, this);
    connect(&StatusBar::shared(), &StatusBar::tapped, this, [this] {
        if (m_watcher && m_watcher->isAppeared())
            emit tapped();
    });
}

} // namespace mivora

#include "moc_StatusBarTap.cpp"
