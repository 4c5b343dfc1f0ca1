#pragma once

#include "core/Export.h"
#include "core/di/Container.h"

#include <QObject>

#include <atomic>
#include <memory>

class QScreen;

namespace mivora {

// The device's orientation, numbered as the mobile platforms number it.
enum class DeviceOrientation {
    unknown = 0,
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeLeft = 3,
    landscapeRight = 4,
    faceUp = 5,
    faceDown = 6,
};

// A side of the screen, in layout direction (leading is left in left-to-right text).
enum class Edge { top, leading, bottom, trailing };

// The screen edge where the notch lies: leading in landscapeLeft, trailing in
// landscapeRight, top otherwise.
MIVORA_EXPORT Edge notchSide(DeviceOrientation orientation);

// Keeps the device's current orientation for the chat views. One shared
// instance reads the primary screen's orientation when first used and then
// follows its changes. A screen that does not rotate (a desktop monitor, no
// native orientation) leaves the orientation unknown and is not followed.
class MIVORA_EXPORT OrientationManager : public QObject
{
    Q_OBJECT
    // A plain field: writing it notifies nobody; observers see it on their next read.
    Q_PROPERTY(int type READ typeValue WRITE setTypeValue)

public:
    // Created on first use (any thread); lives for the process; belongs to the GUI thread.
    static std::shared_ptr<OrientationManager> shared();
    // What views see where no item placed a manager in the environment
    // (ObservableEnvironment, Environment.orientation): the shared one.
    static OrientationManager *environmentDefault() { return shared().get(); }

    // The latest known orientation. Any thread may read or write it.
    DeviceOrientation type() const { return type_.load(std::memory_order_relaxed); }
    void setType(DeviceOrientation type) { type_.store(type, std::memory_order_relaxed); }

    // The device orientation of the same name as a screen orientation;
    // unknown for the primary (unset) orientation.
    static DeviceOrientation fromScreenOrientation(Qt::ScreenOrientation orientation);

private:
    explicit OrientationManager(QScreen *screen);

    int typeValue() const { return static_cast<int>(type()); }
    void setTypeValue(int value) { setType(static_cast<DeviceOrientation>(value)); }

    std::atomic<DeviceOrientation> type_ {DeviceOrientation::unknown};
};

namespace keys {
// The device orientation tracker (singleton).
MIVORA_EXPORT Factory<OrientationManager> orientation(Container &container = Container::shared());
} // namespace keys

} // namespace mivora
