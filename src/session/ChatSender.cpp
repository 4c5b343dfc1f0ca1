/*
 * Sends a chat's messages, actions, postbacks and live typing through a Transport, a set of
 * functions that socketTransport builds over the socket client. The first three check the
 * connection at once and then queue the emit on the sender's own thread, so an answer of true
 * means queued, not delivered. The queued step looks up the socket again, since it may have gone
 * in between, and reports failure through the log. A missing acknowledgement comes back on the
 * main thread as notAcknowledged. Live typing skips the connection check but compares with the
 * text last sent.
 */
#include "session/ChatSender.h"

#include "core/MainThread.h"
#include "logging/SUILoggerService.h"
#include "model/SocketError.h"
#include "network/ClientError.h"
#include "session/EventPosting.h"
#include "session/LogMasking_p.h"
#include "session/SocketClient.h"
#include "json/EncodableConveniences.h"

#include <QPointer>

namespace mivora {

namespace {

// The dictionary text of the action's payload, as it may be logged.
QString payloadText(const ActionData &action)
{
    // Masks twice: maskedAction works on the typed action, maskedObject on the dictionary made
    // from it, before any text exists.
    return dictionaryDescription(logmask::maskedObject(dictionary(logmask::maskedAction(action))));
}

// An action that was not sent (no socket, or a payload that cannot be written).
void logActionError(const std::exception_ptr &error)
{
    sharedLoggerService().global->error(QStringLiteral("Error while sendidng action ") + errorText(error), error);
}

} // namespace

ChatSender::ChatSender(SocketClient &client, QObject *parent)
    : QObject(parent)
    , m_transport(socketTransport(client))
{ }

// The functions hold the client by reference, so the returned Transport must not be called after
// the client is gone, even if it has been copied out of the sender.
ChatSender::Transport ChatSender::socketTransport(SocketClient &client)
{
    // The default socket of the client's manager at the moment of the call.
    const auto socket = [&client]() -> std::shared_ptr<socketio::Socket> {
        // The local shared pointer keeps the manager alive while its socket is fetched; without a
        // manager there is no socket either.
        const std::shared_ptr<socketio::SocketManager> manager = client.manager();
        return manager ? manager->defaultSocket() : nullptr;
    };
    // An emit on that socket; false when there is none.
    const auto onSocket = [socket](auto emitOn) {
        // A generic lambda, so the same wrapper fits both the action and the postback member of
        // Transport. Its true tells only that a socket was there when the emit was made.
        return [socket, emitOn](const auto &value) {
            const std::shared_ptr<socketio::Socket> target = socket();
            if (target)
                emitOn(*target, value);
            return bool(target);
        };
    };
    return Transport {
        .isConnected = [&client] { return client.status() == socketio::SocketStatus::connected; },
        .send =
            [socket](const boost::json::object &message, socketio::AckCallback onAck) {
                // Written out instead of using onSocket, because it takes a second argument, the
                // acknowledgement callback, which is moved into the emit.
                const std::shared_ptr<socketio::Socket> target = socket();
                if (target)
                    EventPosting::send(*target, message, std::move(onAck));
                return bool(target);
            },
        .post = onSocket(&EventPosting::post),
        .sendPostback = onSocket(&EventPosting::sendPostback),
        .statusText =
            [&client] {
                // Reads the manager's status, while isConnected reads the client's. With no
                // manager the text is that of notConnected.
                const std::shared_ptr<socketio::SocketManager> manager = client.manager();
                return socketio::toString(manager ? manager->status() : socketio::SocketStatus::notConnected);
            },
    };
}

bool ChatSender::isConnected() const
{
    return m_transport.isConnected();
}

// False means nothing was queued and no further report follows. After true, a failure shows only
// in the log or as notAcknowledged.
bool ChatSender::sendMessage(const std::shared_ptr<ChatMessage> &message)
{
    if (!isConnected())
        return false;
    // The lambda shares ownership of the message, and the payload is built on the later turn, from
    // the message as it is then. With the sender as context object, Qt discards the queued call if
    // the sender is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            boost::json::object payload;
            try {
                payload = message->outgoingPayload();
            } catch (...) {
                sharedLoggerService().ui->error(
                    QStringLiteral("Error while sendidng message: ") + errorText(std::current_exception()),
                    std::current_exception());
                return;
            }
            if (payload.empty()) {
                sharedLoggerService().ui->error(
                    QStringLiteral("Error while sendidng message: the message has no payload form"));
                return;
            }
            // May run on any thread and after the sender is gone. It therefore captures a QPointer
            // instead of this, and the pointer is tested only after the hop to the main thread,
            // where the sender lives.
            const auto onAck = [self = QPointer<ChatSender>(this), message](const socketio::AckResult &result) {
                if (result.answered())
                    return;
                // A timeout has a fixed text; any other unanswered outcome appends its own error,
                // so an error of "closed" reads "No acknowledgement: closed".
                const QString reason = result.status == socketio::AckStatus::timedOut
                    ? QStringLiteral("No acknowledgement: timed out")
                    : QStringLiteral("No acknowledgement: ") + result.error;
                runOnMain([self, message, reason] {
                    if (self)
                        Q_EMIT self->notAcknowledged(message, reason);
                });
            };
            // The connection was checked a turn earlier, so the socket can be missing by now. The
            // caller already has its true, which leaves the log to tell it.
            if (!m_transport.send(payload, onAck)) {
                sharedLoggerService().ui->error(
                    QStringLiteral("Error while sendidng message: the chat has no socket"));
                return;
            }
            sharedLoggerService().socket->debug(
                QStringLiteral("Message sent: ") + logmask::maskedPrettyJSON(*message));
            sharedLoggerService().socket->debug(QStringLiteral("Status: ") + m_transport.statusText());
        },
        Qt::QueuedConnection);
    return true;
}

bool ChatSender::sendAction(const ActionData &action)
{
    if (!isConnected())
        return false;
    QMetaObject::invokeMethod(
        this,
        [this, action] {
            try {
                // A missing socket is thrown as an error so that it ends in the same log line as
                // an action whose payload cannot be written; the success line is reached only
                // after the emit returned.
                if (!m_transport.post(action))
                    throw SocketError::invalidResponse(QStringLiteral("no socket"));
                sharedLoggerService().global->success(payloadText(action) + QStringLiteral(" was Sended"));
            } catch (...) {
                logActionError(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    return true;
}

// The answer tells whether the socket was connected at the call. ChatModel::receivePostback picks
// the status of the echo row from it, before the queued emit has run.
bool ChatSender::sendPostback(const std::shared_ptr<Postback> &postback)
{
    if (!isConnected())
        return false;
    QMetaObject::invokeMethod(
        this, [this, postback] { m_transport.sendPostback(*postback); }, Qt::QueuedConnection);
    return true;
}

void ChatSender::sendTypedContent(const TypedContent &content)
{
    // Both refusals are thrown and caught here, so they share one log line and leave through one
    // return, before the stored text changes.
    try {
        if (content.type.rawValue() != SEvent(SEvent::Case::typedContent).rawValue())
            throw SocketError::invalidValue(QStringLiteral("TypedContent"));
        // Compares with the last text only: after "hel", a second "hel" is refused, "hell" goes
        // out, and "hel" is then accepted again.
        if (content.alreadyTypedText == m_typedText)
            throw SocketError::alreadySended(content.alreadyTypedText);
    } catch (...) {
        sharedLoggerService().global->error(
            QStringLiteral("Error while emitting typed text ") + errorText(std::current_exception()),
            std::current_exception());
        return;
    }
    // Recorded before the queued post, so a repeat arriving before that turn is already refused.
    // It is not taken back if the post fails.
    m_typedText = content.alreadyTypedText;
    Q_EMIT typedTextChanged();
    QMetaObject::invokeMethod(
        this,
        [this, content] {
            // A failed emit of live typing is dropped without a word: the
            // next change of the text is sent anew.
            try {
                // The answer is ignored too, so a missing socket is passed over just like a failed
                // emit.
                m_transport.post(ActionData(content));
            } catch (...) {
            }
        },
        Qt::QueuedConnection);
}

} // namespace mivora

#include "moc_ChatSender.cpp"
