#include "ui/OnFirstAppear.h"

#include "ui/Appearance.h"

namespace mivora {

OnFirstAppear::OnFirstAppear(QObject *parent)
    : QObject(parent)
{
    // Attached (or made in C++): the item is the parent from the start.
    if (auto *item = qobject_cast<QQuickItem *>(parent))
        watch(item);
}

OnFirstAppear *OnFirstAppear::perform(QQuickItem *item, std::function<void()> action)
{
    auto *observer = new OnFirstAppear(item);
    observer->m_action = std::move(action);
    return observer;
}

void OnFirstAppear::componentComplete()
{
    if (!m_watcher) {
        if (auto *item = qobject_cast<QQuickItem *>(parent()))
            watch(item);
    }
}

void OnFirstAppear::watch(QQuickItem *item)
{
    m_watcher = new AppearanceWatcher(item, this);
    connect(m_watcher, &AppearanceWatcher::appeared, this, &OnFirstAppear::handleAppearance);
    // An item that is on screen already appears once it is set up.
    if (m_watcher->isAppeared()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_watcher->isAppeared())
                    handleAppearance();
            },
            Qt::QueuedConnection);
    }
}

void OnFirstAppear::handleAppearance()
{
    if (m_hasAppeared)
        return;
    m_hasAppeared = true;
    if (m_action)
        m_action();
    emit appeared();
}

} // namespace mivora

#include "moc_OnFirstAppear.cpp"
