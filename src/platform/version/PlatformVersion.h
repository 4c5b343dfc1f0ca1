#pragma once

#include "core/Export.h"

#include <QVersionNumber>

namespace mivora {

// The platform feature level the library runs at, as "major.minor.patch".
// Features that a level introduces (such as newer symbol groups) are offered
// only when the current level reaches it. One value for the whole process; it
// defaults to the newest level the library knows (16.0).
// Every function may be called from any thread.
class MIVORA_EXPORT PlatformVersion
{
public:
    static constexpr int newestMajor = 16;
    static constexpr int newestMinor = 0;

    // The current level.
    static QVersionNumber current();
    // Whether the current level is at least major.minor.patch.
    static bool isAtLeast(int major, int minor, int patch = 0);
    // Sets the current level (tests, or a host that wants an older feature set).
    // Parts beyond 255 are clamped.
    static void setCurrent(int major, int minor, int patch = 0);
    // Back to the default level.
    static void reset();
};

} // namespace mivora
