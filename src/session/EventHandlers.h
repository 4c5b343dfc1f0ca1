#pragma once

#include "core/Export.h"
#include "model/ConnectionMessages.h"
#include "platform/socketio/Socket.h"
#include "session/ServerEvent.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace mivora {

class Heartbeat;

// The incoming half of a chat's socket: one listener per ServerEvent, a second
// "setup" listener and an any-event listener, installed on a freshly configured
// manager's default socket. Every listener runs on the socket thread, decodes
// there and publishes records on the EventBus in arrival order; nothing but
// records leaves the socket thread.
class MIVORA_EXPORT EventHandlers
{
public:
    // What one installed set works with.
    struct Context
    {
        std::weak_ptr<socketio::Socket> socket;
        // The thread of the query held at installation.
        QString threadId;
        // The connection's route (SocketClient::route()); carried by every record.
        QString route;
        // Started on "connect".
        std::shared_ptr<Heartbeat> heartbeat;
        // Receives every "setup" result, present or absent (on the socket thread).
        std::function<void(const std::optional<SetupMessage> &)> storeSetup;
    };

    // Installs the listeners; returns the identifiers of the eleven
    // per-event ones, in ServerEvent order.
    static QList<socketio::HandlerId> install(
        const std::shared_ptr<socketio::Socket> &socket, Context context);

    static void handle(ServerEvent event, const socketio::Items &items, const socketio::AckEmitter &ack,
        const Context &context);
    static void handleMessage(const socketio::Items &items, const Context &context);
    static void handleEvent(const socketio::Items &items, const Context &context);
    static void handleModifyOrDelete(
        const socketio::Items &items, const socketio::AckEmitter &ack, const Context &context);
    static void handleInfo(const socketio::Items &items, const Context &context);
    static std::optional<SetupMessage> handleSetup(const socketio::Items &items, const Context &context);
    static void handleAny(const QString &event, const socketio::Items &items);

    // The items as a bracketed, comma-separated list, for log lines.
    static QString payloadDescription(const socketio::Items &items);
    // The first letter of each word in upper case, the others in lower case
    // ("statusChange" → "Statuschange", "typing-finished" → "Typing-Finished").
    static QString capitalized(const QString &text);
};

} // namespace mivora
