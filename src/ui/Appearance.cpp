/*
 * Decides whether a Qt Quick item can be seen and reports when that changes. AppearanceWatcher
 * listens to the item and its window, funnels each trigger into update(), and emits only on a real
 * change. Appear wraps a watcher as an attached property for QML.
 */
#include "ui/Appearance.h"

#include <QEvent>
#include <QQuickWindow>

namespace mivora {

bool ui::isAppeared(const QQuickItem *item)
{
    // Null counts as not appeared, so the watcher can pass its QPointer after the item is gone.
    if (!item || !item->isVisible())
        return false;
    const QQuickWindow *window = item->window();
    return window && window->isVisible() && window->isExposed();
}

AppearanceWatcher::AppearanceWatcher(QQuickItem *item, QObject *parent)
    : QObject(parent)
    , m_item(item)
{
    if (!item)
        return;
    connect(item, &QQuickItem::visibleChanged, this, &AppearanceWatcher::update);
    connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) {
        watchWindow(window);
        update();
    });
    watchWindow(item->window());
    // The starting state is stored without a signal; a creator has to read isAppeared() itself.
    m_appeared = ui::isAppeared(item);
}

void AppearanceWatcher::watchWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    // Without this, a window the item has left would keep triggering updates.
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    if (window) {
        window->installEventFilter(this);
        connect(window, &QWindow::visibleChanged, this, &AppearanceWatcher::update);
    }
}

bool AppearanceWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Expose) {
        // The window's exposed state is updated before the event reaches it.
        QMetaObject::invokeMethod(this, &AppearanceWatcher::update, Qt::QueuedConnection);
    }
    // False lets the window handle the event as usual.
    return false;
}

void AppearanceWatcher::update()
{
    const bool now = ui::isAppeared(m_item);
    if (now == m_appeared)
        return;
    // Stored before the signal, so a handler reading isAppeared() sees the new state.
    m_appeared = now;
    if (now)
        emit appeared();
    else
        emit disappeared();
}

Appear::Appear(QObject *parent)
    : QObject(parent)
{
    auto *item = qobject_cast<QQuickItem *>(parent);
    // On an object that is no item there is no watcher, and isAppeared stays false.
    if (!item)
        return;
    m_watcher = new AppearanceWatcher(item, this);
    connect(m_watcher, &AppearanceWatcher::appeared, this, [this] {
        emit isAppearedChanged();
        emit appeared();
    });
    connect(m_watcher, &AppearanceWatcher::disappeared, this, [this] {
        emit isAppearedChanged();
        emit disappeared();
    });
    // An item created inside a shown window appears once it is set up.
    if (m_watcher->isAppeared()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked again, since the item may have been hidden before the queued call runs.
                if (m_watcher->isAppeared())
                    emit appeared();
            },
            Qt::QueuedConnection);
    }
}

} // namespace mivora

#include "moc_Appearance.cpp"
