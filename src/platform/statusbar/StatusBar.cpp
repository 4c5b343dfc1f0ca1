/*
 * Relays taps from a replaceable backend through one process-wide object, which is created on
 * first use and never deleted.
 */
#include "platform/statusbar/StatusBar.h"

#include <QCoreApplication>

namespace mivora {

StatusBar &StatusBar::shared()
{
    static StatusBar *instance = [] {
        auto *bar = new StatusBar;
        // The first caller may be on another thread, so the object moves to the application's.
        if (QCoreApplication *app = QCoreApplication::instance())
            bar->moveToThread(app->thread());
        return bar;
    }();
    return *instance;
}

StatusBar::StatusBar()
{
    setBackend(nullptr);
}

void StatusBar::setBackend(std::unique_ptr<StatusBarBackend> backend)
{
    if (!backend)
        backend = std::make_unique<DesktopStatusBarBackend>();
    // The assignment destroys the previous backend, and its connection ends with it, so taps are
    // not relayed twice.
    m_backend = std::move(backend);
    connect(m_backend.get(), &StatusBarBackend::tapped, this, &StatusBar::tapped);
}

} // namespace mivora

#include "moc_StatusBar.cpp"
