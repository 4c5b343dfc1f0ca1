/*
 * Turns the screen's orientation into the device orientation that views read, and that into the
 * notch's side. The shared manager takes one reading when it is built; after that, queued screen
 * signals and callers of setType() overwrite the same atomic value, and the last write wins.
 */
#include "ui/OrientationManager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

namespace mivora {

Edge notchSide(DeviceOrientation orientation)
{
    switch (orientation) {
    case DeviceOrientation::landscapeLeft:
        return Edge::leading;
    case DeviceOrientation::landscapeRight:
        return Edge::trailing;
    default:
        return Edge::top;
    }
}

DeviceOrientation OrientationManager::fromScreenOrientation(Qt::ScreenOrientation orientation)
{
    // By name, not by number: the platform numbers landscape the other way round.
    switch (orientation) {
    case Qt::PortraitOrientation:
        return DeviceOrientation::portrait;
    case Qt::InvertedPortraitOrientation:
        return DeviceOrientation::portraitUpsideDown;
    case Qt::LandscapeOrientation:
        return DeviceOrientation::landscapeLeft;
    case Qt::InvertedLandscapeOrientation:
        return DeviceOrientation::landscapeRight;
    default:
        return DeviceOrientation::unknown;
    }
}

std::shared_ptr<OrientationManager> OrientationManager::shared()
{
    // The static holds a pointer that is never deleted, so the manager is not destroyed during
    // static teardown. Concurrent first calls still build just one.
    static auto *instance = new std::shared_ptr<OrientationManager>([] {
        // The screen is looked up once: if the first call comes before the QGuiApplication exists,
        // the manager gets none and follows nothing for the rest of the process.
        QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
            ? QGuiApplication::primaryScreen()
            : nullptr;
        return std::shared_ptr<OrientationManager>(new OrientationManager(screen));
    }());
    return *instance;
}

OrientationManager::OrientationManager(QScreen *screen)
{
    // A first call from a worker thread would otherwise tie the object to that thread, and the
    // queued changes below would wait on its event loop.
    if (QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
    if (!screen || screen->nativeOrientation() == Qt::PrimaryOrientation)
        return;
    setType(fromScreenOrientation(screen->orientation()));
    // Each change is applied in a later turn of the GUI thread.
    connect(
        screen, &QScreen::orientationChanged, this,
        [this](Qt::ScreenOrientation orientation) { setType(fromScreenOrientation(orientation)); },
        Qt::QueuedConnection);
}

Factory<OrientationManager> keys::orientation(Container &container)
{
    // Returns the shared() object instead of building a second manager, so injected users and
    // environmentDefault() read the same value.
    return container.makeFactory<OrientationManager>(__func__, [] { return OrientationManager::shared(); })
        .singleton();
}

} // namespace mivora

#include "moc_OrientationManager.cpp"
