#pragma once

#include "core/Export.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <limits>
#include <optional>
#include <utility>

namespace mivora::socketio {

// Configuration of a `SocketManager`. The transport is always a WebSocket.
struct MIVORA_EXPORT SocketOptions
{
    // Path of the Socket.IO endpoint on the server (a trailing slash is added).
    QString path = QStringLiteral("/socket.io/");
    // wss:// with certificate validation (also implied by an https:// or wss:// address).
    bool secure = false;
    // Extra query items of the connection request; the client adds EIO=4 and
    // transport=websocket itself (items with those names are ignored).
    QList<std::pair<QString, QString>> connectParams;
    // The client's own diagnostics in the "mivora.socketio" logging category.
    bool log = false;
    // Largest incoming packet, in UTF-8 bytes, that the client reads; a larger
    // one is dropped with an "error" event, and when it answers one of our
    // requests, that request fails at once. The server's `maxPayload` bounds
    // only what we send. The default takes every message the WebSocket takes:
    // up to 8 MiB; a larger one closes the connection as a transport error
    // (an "error" event, then reconnection as after any lost connection).
    qint64 maxIncomingPayload = std::numeric_limits<qint64>::max();
    // Handlers, acknowledgement callbacks and completions run on this
    // object's thread, and stop when it is destroyed. Null: the socket thread.
    // The object must outlive the manager's creation call.
    QObject *callbackContext = nullptr;

    // Reconnection after a lost connection.
    bool reconnects = true;
    // Attempts before giving up; -1 for no limit.
    int reconnectAttempts = -1;
    std::chrono::milliseconds reconnectWait {1000};
    std::chrono::milliseconds reconnectWaitMax {5000};
    // Spread of each delay, a fraction of it (0 = none).
    double randomizationFactor = 0.5;
    // Time allowed for the WebSocket handshake and the server's open packet.
    std::chrono::milliseconds connectTimeout {20000};

    // The value of the connect parameter `name`, if set.
    std::optional<QString> connectParam(const QString &name) const;
};

} // namespace mivora::socketio
