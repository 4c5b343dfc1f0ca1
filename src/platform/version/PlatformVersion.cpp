/*
 * Keeps the current level as one packed integer in an atomic, so that reading, comparing and
 * replacing it each take a single operation and no thread can see a half-changed version.
 */
#include "platform/version/PlatformVersion.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace mivora {

namespace {

constexpr std::uint32_t pack(int major, int minor, int patch)
{
    auto part = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    return part(major) << 16 | part(minor) << 8 | part(patch);
}

constexpr std::uint32_t kDefault = pack(PlatformVersion::newestMajor, PlatformVersion::newestMinor, 0);

std::atomic<std::uint32_t> g_current {kDefault};

} // namespace

QVersionNumber PlatformVersion::current()
{
    // Relaxed order is enough because no other data is published along with this value.
    const std::uint32_t v = g_current.load(std::memory_order_relaxed);
    return QVersionNumber(int(v >> 16), int(v >> 8 & 0xff), int(v & 0xff));
}

bool PlatformVersion::isAtLeast(int major, int minor, int patch)
{
    return g_current.load(std::memory_order_relaxed) >= pack(major, minor, patch);
}

void PlatformVersion::setCurrent(int major, int minor, int patch)
{
    g_current.store(pack(major, minor, patch), std::memory_order_relaxed);
}

void PlatformVersion::reset()
{
    g_current.store(kDefault, std::memory_order_relaxed);
}

} // namespace mivora
