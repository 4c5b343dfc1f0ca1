#pragma once

// Small value types shared by the Socket.IO client.

#include "core/Export.h"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <string_view>

namespace mivora::socketio {

// Connection state of a socket (one namespace) or of a manager's engine.
enum class SocketStatus {
    notConnected, // never asked to connect
    disconnected, // was connected or connecting, and stopped
    connecting, // opening, or reconnecting after a lost connection
    connected,
};

// "notConnected", "disconnected", "connecting", "connected".
MIVORA_EXPORT QString toString(SocketStatus status);
MIVORA_EXPORT std::optional<SocketStatus> socketStatusFromString(const QString &text);

// Events the client raises itself. Handlers registered under these names also
// receive server events of the same name.
enum class ClientEvent {
    connect, // items: [namespace]
    disconnect, // items: [reason]
    error, // items: [description]
    ping, // no items: the server's keep-alive ping arrived
    pong, // no items: our answer to it was sent
    reconnect, // items: [reason]: a lost connection is being re-opened
    reconnectAttempt, // items: [attempts left, -1 when unlimited]
    statusChange, // items: [new status text]
};

// "connect", "disconnect", "error", "ping", "pong", "reconnect", "reconnectAttempt", "statusChange".
MIVORA_EXPORT QString toString(ClientEvent event);

// Items of an event or an acknowledgement.
using Items = boost::json::array;

// The only item an acknowledgement callback receives when no answer came in time.
inline constexpr std::string_view noAck = "NO ACK";

// Whether `items` is the no-acknowledgement marker.
MIVORA_EXPORT bool isNoAck(const Items &items);

// Identifier of a registered handler; `Socket::off` removes it.
using HandlerId = QUuid;

using AckCallback = std::function<void(const Items &items)>;
using Completion = std::function<void()>;
using AnyHandler = std::function<void(const QString &event, const Items &items)>;

} // namespace mivora::socketio
