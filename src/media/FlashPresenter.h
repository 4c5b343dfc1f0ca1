#pragma once

#include "core/Export.h"

#include <QColor>

class QQuickItem;
class QQuickWindow;

namespace mivora {

// Flashes the screen: a layer of one colour over everything the window shows
// (popups included) that takes no input, fades in to opacity 0.85 over
// `duration` seconds, fades out over as long again, and is then destroyed
// (also for a duration of 0). Flashes started close together each have their
// own layer. GUI thread only.
class MIVORA_EXPORT FlashPresenter
{
public:
    // The object name of each flash layer (a child of the window's content item).
    static const char *const layerName;

    // The window a flash covers: the first visible QQuickWindow among the
    // application's top-level windows while the application is active; null
    // otherwise.
    static QQuickWindow *targetWindow();

    // Starts one flash on targetWindow() and returns its layer, or null (and
    // nothing shown) without a target window.
    static QQuickItem *present(const QColor &color, double duration);
};

} // namespace mivora
