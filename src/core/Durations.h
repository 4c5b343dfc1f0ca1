#pragma once

#include "core/Export.h"

#include <QString>

// Unit conversions on a number of seconds held as double. Pure; any thread.
namespace mivora::durations {

constexpr double fromNanoseconds(double value)
{
    return value / 1e9;
}
constexpr double fromMicroseconds(double value)
{
    return value / 1e6;
}
constexpr double fromMilliseconds(double value)
{
    return value / 1000;
}
constexpr double fromSeconds(double value)
{
    return value;
}
constexpr double fromMinutes(double value)
{
    return value * 60;
}
constexpr double fromHours(double value)
{
    return value * 3600;
}

// `seconds` in nanoseconds, truncated; for finite, non-negative durations.
constexpr quint64 nanoseconds(double seconds)
{
    return quint64(seconds * 1e9);
}
constexpr double microseconds(double seconds)
{
    return seconds * 1e6;
}
constexpr double milliseconds(double seconds)
{
    return seconds * 1000;
}
constexpr double seconds(double value)
{
    return value;
}
constexpr double minutes(double seconds)
{
    return seconds / 60;
}
constexpr double hours(double seconds)
{
    return seconds / 3600;
}

// Compact duration text: "1d 1h 1m 1s", "1h 0m 0s", "1m 1s", "45s"; fractions of
// a second are dropped. For finite values below 2^63 seconds.
MIVORA_EXPORT QString timeString(double seconds);

} // namespace mivora::durations
