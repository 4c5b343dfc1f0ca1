/*
 * Keeps one process-wide set of connection values behind a mutex. The first read builds the
 * defaults if none were set, and readers get copies, so a later change does not touch them.
 */
#include "session/ConnectionSettings.h"

#include "network/BaseURL.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace mivora {

namespace {
std::mutex s_mutex;
std::optional<ConnectionSettings> s_current;
} // namespace

double ConnectionSettings::clampedHeartbeatInterval(double seconds)
{
    // Tested first because std::clamp would pass a NaN through. Otherwise 0 becomes 0.05 and 5000
    // becomes 3600.
    if (std::isnan(seconds))
        return ConnectionSettings().heartbeatInterval;
    return std::clamp(seconds, minimumHeartbeatInterval, maximumHeartbeatInterval);
}

ConnectionSettings ConnectionSettings::defaults()
{
    ConnectionSettings settings;
    QUrl page = BaseURL::default_().restAPIBaseURL().adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    // The scheme and path of the service base are replaced, so only its authority part carries
    // over.
    page.setScheme(QStringLiteral("https"));
    page.setPath(QStringLiteral("/chat-corner/"));
    settings.referrer = page.toString();
    return settings;
}

ConnectionSettings ConnectionSettings::current()
{
    std::lock_guard lock(s_mutex);
    if (!s_current)
        s_current = defaults();
    return *s_current;
}

void ConnectionSettings::setCurrent(ConnectionSettings settings)
{
    std::lock_guard lock(s_mutex);
    s_current = std::move(settings);
}

} // namespace mivora
