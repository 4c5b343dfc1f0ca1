#pragma once

#include "core/Export.h"

#include <functional>

namespace mivora {

// The clock of scope time-to-live: seconds on a monotonic clock. Tests put a
// fake clock in its place. Read under `globalRecursiveLock()`.
class MIVORA_EXPORT ScopeClock
{
public:
    static double now();

    // Replaces the clock (an empty function restores the monotonic one).
    // Takes `globalRecursiveLock()`.
    static void set(std::function<double()> clock);
};

} // namespace mivora
