/*
 * Reads time from a replaceable function, or from steady_clock in seconds while that function is
 * empty. The global recursive lock covers both the replacement and the call.
 */
#include "core/di/ScopeClock.h"

#include "core/di/RecursiveLock.h"

#include <chrono>
#include <mutex>

namespace mivora {

namespace {

std::function<double()> &clockFunction()
{
    // Leaked, so it outlives static destruction.
    static auto *clock = new std::function<double()>;
    return *clock;
}

} // namespace

double ScopeClock::now()
{
    std::lock_guard guard(globalRecursiveLock());
    if (const auto &clock = clockFunction())
        return clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void ScopeClock::set(std::function<double()> clock)
{
    std::lock_guard guard(globalRecursiveLock());
    clockFunction() = std::move(clock);
}

} // namespace mivora
