#pragma once

#include "core/Export.h"
#include "ui/OrientationManager.h"

#include <QPointF>

class QScreen;

namespace mivora {

// The main screen and its orientation. GUI thread.
class MIVORA_EXPORT Screen
{
public:
    // The primary screen; null before the GUI application exists.
    static QScreen *mainScreen();
    // The orientation of the main screen against its fixed (native) space;
    // portrait when the two are the same or there is no screen.
    static DeviceOrientation orientation();
    // The same, given where the screen's origin lies in its fixed space.
    static DeviceOrientation orientation(QPointF originInFixedSpace);
};

} // namespace mivora
