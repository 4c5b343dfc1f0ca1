#pragma once

#include "core/Export.h"
#include "model/ActionData.h"
#include "model/ChatMessage.h"
#include "model/Postback.h"
#include "model/Typing.h"
#include "platform/socketio/SocketTypes.h"

#include <QObject>
#include <QString>

#include <boost/json/object.hpp>

#include <functional>
#include <memory>

namespace mivora {

class SocketClient;

// The sending half of a chat state, over its socket client's current default
// socket. Messages and actions need a connected socket: when it is not
// connected nothing is sent, queued or retried and the call answers false.
// Each send that goes ahead emits on a later turn of the GUI thread (taking
// the default socket anew then) and returns at once; outcomes are only logged.
//
// Lives on the GUI thread with its client, which must outlive it.
class MIVORA_EXPORT ChatSender : public QObject
{
    Q_OBJECT

public:
    // Where the emits go. Each operation answers false when there is no socket.
    struct Transport
    {
        std::function<bool()> isConnected;
        // `onAck` runs once with the acknowledgement's outcome, on any thread.
        std::function<bool(const boost::json::object &message, socketio::AckCallback onAck)> send;
        std::function<bool(const ActionData &action)> post;
        std::function<bool(const Postback &postback)> sendPostback;
        // The status text logged after a message ("Status: ").
        std::function<QString()> statusText;
    };

    // Over the client's current default socket (EventPosting).
    explicit ChatSender(SocketClient &client, QObject *parent = nullptr);
    static Transport socketTransport(SocketClient &client);
    // Replaces the transport (tests record the emits).
    void setTransport(Transport transport) { m_transport = std::move(transport); }

    bool isConnected() const;

    // Emits the message's outgoing payload on "message", acknowledged: when
    // no answer comes (timed out, or the link went first) notAcknowledged
    // follows. A payload that cannot be built (or written: EncodingError) is
    // logged ("Error while sendidng message: ") and nothing is emitted.
    bool sendMessage(const std::shared_ptr<ChatMessage> &message);
    // Posts the action on the event its kind names; logs "<payload> was Sended",
    // or "Error while sendidng action " when there is no socket or its payload
    // cannot be written (nothing is emitted then).
    bool sendAction(const ActionData &action);
    // Emits a postback (a pressed button); false when not connected.
    bool sendPostback(const std::shared_ptr<Postback> &postback);
    // Live typing, without the connection check: a content of another kind or
    // the text last sent is refused ("Error while emitting typed text ");
    // otherwise the text becomes typedText and the content is posted (a failed
    // post is dropped, not logged).
    void sendTypedContent(const TypedContent &content);

    const QString &typedText() const { return m_typedText; }

Q_SIGNALS:
    void typedTextChanged();
    // A sent message got no acknowledgement; `reason` says why. GUI thread.
    void notAcknowledged(const std::shared_ptr<mivora::ChatMessage> &message, const QString &reason);

private:
    Transport m_transport;
    QString m_typedText;
};

} // namespace mivora
