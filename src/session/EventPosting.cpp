/*
 * Turns a client action, a postback or a message object into an emit on the given socket and logs
 * the outcome. post hands postbacks to sendPostback and emits the other kinds itself, while send
 * is a separate path that asks for an acknowledgement. In post and sendPostback the completion
 * text is built before the emit and captured by value, because the callback may run after the
 * caller's action is gone.
 */
#include "session/EventPosting.h"

#include "core/MainThread.h"
#include "core/NotificationCenter.h"
#include "logging/SUILoggerService.h"
#include "persistence/Keychain.h"
#include "session/EventHandlers.h"
#include "session/Glyphs_p.h"
#include "session/LogMasking_p.h"
#include "json/EncodableConveniences.h"
#include "json/ValueDescription.h"

namespace mivora {

namespace {

ChatLogger &postingLog()
{
    return *sharedLoggerService().global;
}

// Used for logging only: if encoding throws, the description shows a null payload and the
// exception goes no further, so the post itself carries on.
QString actionDescription(const ActionData &action)
{
    boost::json::value payload;
    try {
        payload = JSONEncoder().encodeToValue(action);
    } catch (...) {
        payload = nullptr;
    }
    return QStringLiteral("ActionData.%1(%2)")
        .arg(action.type().caseName(), valueDebugDescription(logmask::maskedValue(payload)));
}

} // namespace

void EventPosting::post(socketio::Socket &socket, const ActionData &action)
{
    // Postbacks leave here, before any of the general logging, because they have their own event
    // and must store their caption first.
    if (const auto *postback = std::get_if<std::shared_ptr<Postback>>(&action.action()))
        return sendPostback(socket, **postback);

    // A payload that cannot be written fails the post here, before it is logged.
    boost::json::value payload = action.socketPayload();
    const SEvent kind = action.type();
    const QString event = kind.socketEventName();
    // The masked copy feeds the log texts only; the payload emitted below was built from the
    // unmasked action.
    const ActionData logged = logmask::maskedAction(action);
    postingLog().info(glyphs::sending() + QStringLiteral(" Action ") + event + QStringLiteral(" -> ")
        + kind.rawValue() + QStringLiteral(" : ") + actionDescription(logged));

    const QString posted = QStringLiteral("Posted ")
        + valueDebugDescription(logmask::maskedValue(logged.socketPayload()))
        + QStringLiteral(" with userInfo: ")
        + dictionaryDescription(logmask::maskedObject(dictionary(logged)));
    // The pointer looks into the caller's action, so the id is copied out for the callback. For
    // other kinds rateId stays empty and no notification follows.
    const auto *rate = std::get_if<RateAction>(&action.action());
    const std::optional<QString> rateId = rate ? std::optional(rate->eventId) : std::nullopt;
    socket.emitEvent(
        event, socketio::Items {std::move(payload)}, [posted, rateId](const std::optional<QString> &error) {
            // A set error means the emit did not go through, so neither the "Posted" line nor the
            // rating notification is produced.
            if (error)
                return;
            postingLog().info(posted);
            if (rateId)
                runOnMain([id = *rateId] {
                    NotificationCenter::default_().post(
                        notifications::didPostRate(), {}, {{QStringLiteral("eventId"), id}});
                });
        });
}

void EventPosting::sendPostback(socketio::Socket &socket, const Postback &postback)
{
    // Stored before the emit so that an echo arriving quickly already finds the caption. The entry
    // stays even when the emit fails.
    Keychain::set(postback.caption, Keychain::Keys::caption(postback.value));
    const QString text = QStringLiteral("Postback(id: %1, value: %2, caption: %3)")
                             .arg(valueDebugDescription(QVariant(postback.id)),
                                 valueDebugDescription(QVariant(postback.value)),
                                 valueDebugDescription(QVariant(postback.caption)));
    socket.emitEvent(QStringLiteral("postback"), socketio::Items {postback.socketPayload()},
        [text](const std::optional<QString> &error) {
            if (!error)
                postingLog().info(glyphs::postback() + QStringLiteral(" Postback: ") + text);
        });
}

void EventPosting::send(socketio::Socket &socket, const boost::json::object &message, socketio::AckCallback onAck)
{
    postingLog().info(glyphs::sending() + QStringLiteral(" Sending MESSAGE: ")
        + valueDebugDescription(logmask::maskedValue(message)));
    // The client takes milliseconds, so the 10 second limit is passed as 10000.
    socket.emitWithAck(QStringLiteral("message"), socketio::Items {message},
        std::chrono::duration_cast<std::chrono::milliseconds>(messageAckTimeout),
        [onAck = std::move(onAck)](const socketio::AckResult &result) {
            // The status tells an answer from none: a server may answer the marker's text too.
            const QString text
                = QStringLiteral("Message sended with ack: ") + EventHandlers::payloadDescription(result.items);
            if (result.answered())
                postingLog().info(text);
            else if (result.status == socketio::AckStatus::timedOut)
                postingLog().error(text + QStringLiteral(" (timed out)"));
            else
                postingLog().error(text + QStringLiteral(" (failed: ") + result.error + u')');
            // Runs after the logging and for every outcome, timeouts and failures included; the
            // default argument leaves it empty, hence the test.
            if (onAck)
                onAck(result);
        });
}

} // namespace mivora
