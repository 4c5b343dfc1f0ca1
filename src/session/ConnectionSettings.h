#pragma once

#include "core/Export.h"

#include <QString>

#include <boost/json/object.hpp>

namespace mivora {

// Values the chat's connection sends or runs with, which a host may change
// before it opens a chat. Read when a connection is configured or a heartbeat
// starts; a change reaches the chats configured after it. Any thread.
struct MIVORA_EXPORT ConnectionSettings
{
    // The "referrer" connect parameter: the service's chat-corner page,
    // "https://" + the service host + "/chat-corner/".
    QString referrer;
    // The "domainPrefix" connect parameter.
    QString domainPrefix = QStringLiteral("dev");
    // The "visitorAttributes" connect parameter, sent as compact JSON text.
    boost::json::object visitorAttributes {{"test", "testData"}};
    // Seconds between two heartbeats (see `clampedHeartbeatInterval`).
    double heartbeatInterval = 10;

    static constexpr double minimumHeartbeatInterval = 0.05;
    static constexpr double maximumHeartbeatInterval = 3600;
    // The interval a heartbeat runs with: within the two bounds; a value that is
    // not a number gives the default 10 seconds.
    static double clampedHeartbeatInterval(double seconds);

    // The built-in values, with the referrer of the default service base.
    static ConnectionSettings defaults();
    // The values in force (the defaults until a host sets others).
    static ConnectionSettings current();
    static void setCurrent(ConnectionSettings settings);
};

} // namespace mivora
