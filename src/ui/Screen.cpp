/*
 * Finds how the primary screen is turned by mapping the corner (0, 0) of its current space into
 * its native space and seeing which coordinates leave zero.
 */
#include "ui/Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTransform>

namespace mivora {

QScreen *Screen::mainScreen()
{
    // The cast also gives null for a plain QCoreApplication, which has no screens.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                         : nullptr;
}

DeviceOrientation Screen::orientation()
{
    QScreen *screen = mainScreen();
    if (!screen)
        return DeviceOrientation::portrait;
    const QRect space(QPoint(0, 0), screen->size());
    const QTransform toFixed
        = screen->transformBetween(screen->orientation(), screen->nativeOrientation(), space);
    return orientation(toFixed.map(QPointF(0, 0)));
}

DeviceOrientation Screen::orientation(QPointF origin)
{
    // Only zero or not counts, whatever the size: (0, 1920) gives landscapeRight, (1080, 0)
    // landscapeLeft.
    const bool x = !qFuzzyIsNull(origin.x());
    const bool y = !qFuzzyIsNull(origin.y());
    if (!x && !y)
        return DeviceOrientation::portrait;
    if (!x)
        return DeviceOrientation::landscapeRight;
    if (!y)
        return DeviceOrientation::landscapeLeft;
    return DeviceOrientation::portraitUpsideDown;
}

} // namespace mivora
