#include "platform/socketio/Backoff.h"

#include <algorithm>
#include <cmath>

namespace mivora::socketio {

std::chrono::milliseconds Backoff::delay(int attempt, std::chrono::milliseconds base,
    std::chrono::milliseconds max, double jitter, double random01)
{
    const double cap = double(std::max<long long>(max.count(), 0));
    const double start = std::clamp(double(base.count()), 0.0, cap);
    // 2^64 already exceeds any cap in milliseconds.
    const int exponent = std::clamp(attempt, 0, 64);
    double ms = std::min(start * std::ldexp(1.0, exponent), cap);
    if (std::isfinite(jitter) && jitter > 0) {
        const double spread = std::min(jitter, 1.0);
        const double r = std::isfinite(random01) ? std::clamp(random01, 0.0, 1.0) : 0.5;
        ms *= 1.0 + spread * (2.0 * r - 1.0);
    }
    if (!(ms < cap)) // also where the cap itself is beyond what a double converts back exactly
        return std::max(max, std::chrono::milliseconds(0));
    return std::chrono::milliseconds(static_cast<long long>(std::max(ms, 0.0)));
}

} // namespace mivora::socketio
