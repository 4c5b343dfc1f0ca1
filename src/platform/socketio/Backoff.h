#pragma once

#include "core/Export.h"

#include <chrono>

namespace mivora::socketio {

// Delay before a reconnection attempt: `base` doubled per attempt, capped at
// `max`, then spread by ±`jitter` (a fraction, 0..1) using `random01` in [0, 1).
// Any attempt number is safe: the doubling saturates instead of overflowing.
struct MIVORA_EXPORT Backoff
{
    static std::chrono::milliseconds delay(int attempt, std::chrono::milliseconds base,
        std::chrono::milliseconds max, double jitter, double random01);
};

} // namespace mivora::socketio
