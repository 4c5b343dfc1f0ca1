#pragma once

#include "core/Export.h"
#include "json/Coding.h"

#include <QList>
#include <QString>

#include <optional>

namespace mivora {

// The socket events a chat listens for; each travels as its wire name (the
// case name, "mivoraWSError" for `error`).
enum class ServerEvent {
    connect,
    reconnect,
    message,
    error,
    event,
    modifyOrDelete,
    setup,
    info,
    ping,
    pong,
    disconnect
};
BOOST_DESCRIBE_ENUM(ServerEvent, connect, reconnect, message, error, event, modifyOrDelete, setup, info, ping,
    pong, disconnect)

constexpr auto rawValueTable(ServerEvent)
{
    return rawValues<ServerEvent>({{ServerEvent::error, "mivoraWSError"}});
}

MIVORA_EXPORT QString toString(ServerEvent event);
// The case of a wire name; nothing for any other text.
MIVORA_EXPORT std::optional<ServerEvent> serverEventFromString(const QString &text);
// The eleven cases, in declaration order.
MIVORA_EXPORT const QList<ServerEvent> &allServerEvents();

} // namespace mivora
