/*
 * Creates the process-wide bus on first use and, if an application object exists, moves it to that
 * object's thread.
 */
#include "session/EventBus.h"

#include <QCoreApplication>

namespace mivora {

EventBus::EventBus() = default;

EventBus &EventBus::shared()
{
    // Never deleted, so late senders still find it during shutdown.
    static EventBus *bus = [] {
        auto *made = new EventBus;
        if (QCoreApplication *app = QCoreApplication::instance(); app && made->thread() != app->thread())
            made->moveToThread(app->thread());
        return made;
    }();
    return *bus;
}

} // namespace mivora

#include "moc_EventBus.cpp"
