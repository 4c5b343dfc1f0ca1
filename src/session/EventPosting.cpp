#include "session/EventPosting.h"

#include "logging/SUILoggerService.h"
#include "persistence/Keychain.h"
#include "session/EventHandlers.h"
#include "session/Glyphs_p.h"
#include "session/LogMasking_p.h"
#include "json/ValueDescription.h"

namespace mivora {

namespace {

ChatLogger &log()
{
    return *sharedLoggerService().global;
}

} // namespace

void EventPosting::sendPostback(socketio::Socket &socket, const Postback &postback)
{
    Keychain::set(postback.caption, Keychain::Keys::caption(postback.value));
    const QString text = QStringLiteral("Postback(id: %1, value: %2, caption: %3)")
                             .arg(valueDebugDescription(QVariant(postback.id)),
                                 valueDebugDescription(QVariant(postback.value)),
                                 valueDebugDescription(QVariant(postback.caption)));
    socket.emitEvent(QStringLiteral("postback"), socketio::Items {postback.socketPayload()},
        [text](const std::optional<QString> &error) {
            if (!error)
                log().info(glyphs::postback() + QStringLiteral(" Postback: ") + text);
        });
}

void EventPosting::send(socketio::Socket &socket, const boost::json::object &message)
{
    log().info(glyphs::sending() + QStringLiteral(" Sending MESSAGE: ")
        + valueDebugDescription(logmask::maskedValue(message)));
    socket.emitWithAck(QStringLiteral("message"), socketio::Items {message},
        std::chrono::duration_cast<std::chrono::milliseconds>(messageAckTimeout),
        [](const socketio::AckResult &result) {
            log().info(QStringLiteral("Message sended with ack: ")
                + EventHandlers::payloadDescription(result.items));
        });
}

} // namespace mivora
