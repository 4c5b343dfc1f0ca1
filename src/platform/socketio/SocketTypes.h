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
    // items: [reason]: "io client disconnect", "io server disconnect",
    // "transport close", "transport error: <description>", "ping timeout", ...
    disconnect,
    // items: [description]: dropped input, a refused emit, a failed connection
    // attempt or a transport failure (its reason: "transport error: <description>")
    error,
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

// The one item an acknowledgement callback gets when no answer came, for log
// lines that print the items. Whether an answer came is `AckResult::status`,
// never this text: a server may answer it too.
inline constexpr std::string_view noAck = "NO ACK";

// How a request for an acknowledgement ended.
enum class AckStatus {
    answered, // the server answered; the items are its answer
    timedOut, // the time limit passed first
    failed, // not sent, the connection or namespace went, or the answer was refused
};

struct MIVORA_EXPORT AckResult
{
    AckStatus status = AckStatus::failed;
    // The server's answer; otherwise the one-item `noAck` marker.
    Items items;
    // Why it failed (`failed` only).
    QString error;

    bool answered() const { return status == AckStatus::answered; }
    // An outcome without an answer: the items are the `noAck` marker.
    static AckResult withoutAnswer(AckStatus status, QString error = {});
};

// Identifier of a registered handler; `Socket::off` removes it.
using HandlerId = QUuid;

using AckCallback = std::function<void(const AckResult &result)>;
// Runs once per plain emit: no error when the packet was handed to the
// transport, otherwise why it was not sent.
using Completion = std::function<void(const std::optional<QString> &error)>;
using AnyHandler = std::function<void(const QString &event, const Items &items)>;

} // namespace mivora::socketio
