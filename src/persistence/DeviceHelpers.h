#pragma once

#include "core/Export.h"

#include <QString>

namespace mivora {

// The device the library runs on.
class MIVORA_EXPORT CurrentDevice
{
public:
    // A device identifier kept under "deviceID" in the application's standard
    // settings (an upper-case UUID text, made and stored on first use). There is
    // no vendor identifier on this platform. Prints what it found ("mivora.console"),
    // the identifier masked. Any thread.
    static QString deviceId();
    // The device is a tablet / a phone: neither, on a desktop.
    static bool isIPad();
    static bool isIPhone();
};

} // namespace mivora
