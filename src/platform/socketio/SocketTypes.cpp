/*
 * Maps the client's enums to their text and back, and builds the result for a request that got no
 * answer. The status texts are spelled in one place only: the reverse lookup compares its input
 * with toString().
 */
#include "platform/socketio/SocketTypes.h"

#include <boost/json/string.hpp>

namespace mivora::socketio {

QString toString(SocketStatus status)
{
    switch (status) {
    case SocketStatus::notConnected:
        return QStringLiteral("notConnected");
    case SocketStatus::disconnected:
        return QStringLiteral("disconnected");
    case SocketStatus::connecting:
        return QStringLiteral("connecting");
    case SocketStatus::connected:
        return QStringLiteral("connected");
    }
    // Reached only by a value outside the enum. With no default case above, compilers can warn
    // when a new status is left out.
    return {};
}

std::optional<SocketStatus> socketStatusFromString(const QString &text)
{
    // The match is exact, including case. A new status must be added to this list too, or its text
    // will not be recognised.
    for (SocketStatus status : {SocketStatus::notConnected, SocketStatus::disconnected,
             SocketStatus::connecting, SocketStatus::connected}) {
        if (toString(status) == text)
            return status;
    }
    return std::nullopt;
}

QString toString(ClientEvent event)
{
    // These texts are also the names under which handlers are registered, so changing one cuts off
    // the handlers that use it.
    switch (event) {
    case ClientEvent::connect:
        return QStringLiteral("connect");
    case ClientEvent::disconnect:
        return QStringLiteral("disconnect");
    case ClientEvent::error:
        return QStringLiteral("error");
    case ClientEvent::ping:
        return QStringLiteral("ping");
    case ClientEvent::pong:
        return QStringLiteral("pong");
    case ClientEvent::reconnect:
        return QStringLiteral("reconnect");
    case ClientEvent::reconnectAttempt:
        return QStringLiteral("reconnectAttempt");
    case ClientEvent::statusChange:
        return QStringLiteral("statusChange");
    }
    return {};
}

AckResult AckResult::withoutAnswer(AckStatus status, QString error)
{
    // The braces follow the field order of AckResult: status, items, error.
    return AckResult {status, Items {boost::json::string(noAck)}, std::move(error)};
}

} // namespace mivora::socketio
