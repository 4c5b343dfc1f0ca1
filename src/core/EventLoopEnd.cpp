#include "core/EventLoopEnd.h"

#include <QCoreApplication>
#include <QPointer>

namespace mivora {

namespace {

// The application whose loop has ended.
QPointer<QCoreApplication> &endedApp()
{
    static QPointer<QCoreApplication> app;
    return app;
}

void markEnded()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || endedApp() == app)
        return;
    endedApp() = app;
    Q_EMIT EventLoopEnd::shared().ended();
}

// Called as each application object is built.
void followApplication()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    EventLoopEnd::shared();
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &markEnded);
    // Runs at the start of the application object's destructor, while it is still the instance.
    qAddPostRoutine(&markEnded);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(followApplication)

EventLoopEnd &EventLoopEnd::shared()
{
    // Never destroyed: receivers may disconnect from it during static destruction.
    static auto *end = new EventLoopEnd;
    return *end;
}

bool EventLoopEnd::hasEnded()
{
    QCoreApplication *app = QCoreApplication::instance();
    return !app || endedApp() == app;
}

} // namespace mivora

#include "moc_EventLoopEnd.cpp"
