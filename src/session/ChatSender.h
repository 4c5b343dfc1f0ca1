#pragma once

#include "core/Export.h"
#include "model/ActionData.h"
#include "model/ChatMessage.h"
#include "model/Postback.h"
#include "model/Typing.h"
#include "platform/socketio/SocketTypes.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <boost/json/object.hpp>

#include <functional>
#include <map>
#include <memory>

namespace mivora {

class SocketClient;

class ChatSender;

// The outcomes of the messages sent in this process, for the chats that show
// another copy of them (one opened again while its first chat's socket still
// waits for the answer). GUI thread.
class MIVORA_EXPORT SendOutcomes : public QObject
{
    Q_OBJECT

public:
    static SendOutcomes &shared();

Q_SIGNALS:
    // `from` sent the message `mid`; the server answered it, or it failed for `reason`.
    void settled(const mivora::ChatSender *from, const QString &mid, bool acknowledged, const QString &reason);

private:
    SendOutcomes() = default;
};

// Marks a message's send as under way in this process while it lives (its
// upload, its emit waiting for an acknowledgement). A cached copy of such a
// message still shows sending; any other cached message that shows sending
// was cut off by the end of an earlier run. GUI thread.
class MIVORA_EXPORT SendInProgress
{
public:
    explicit SendInProgress(QString mid);
    ~SendInProgress();
    SendInProgress(const SendInProgress &) = delete;
    SendInProgress &operator=(const SendInProgress &) = delete;

    // The mids of the sends under way now.
    static QSet<QString> mids();

private:
    QString m_mid;
};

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
    // follows, else acknowledged. The message is in flight from this call
    // until one of them (or until its emit could not be made). A payload that cannot be built (or written: EncodingError) is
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
    // The messages sent and not yet answered or failed, in send order.
    QList<std::shared_ptr<ChatMessage>> inFlight() const;

Q_SIGNALS:
    void typedTextChanged();
    // A sent message got no acknowledgement; `reason` says why. GUI thread.
    void notAcknowledged(const std::shared_ptr<mivora::ChatMessage> &message, const QString &reason);
    // The server acknowledged a sent message. GUI thread.
    void acknowledged(const std::shared_ptr<mivora::ChatMessage> &message);
    // The last message in flight was answered or failed.
    void settled();

private:
    struct Flight
    {
        std::shared_ptr<ChatMessage> message;
        std::shared_ptr<SendInProgress> mark;
    };
    // Ends a flight (once: a second call does nothing).
    void land(quint64 flight);

    Transport m_transport;
    QString m_typedText;
    quint64 m_lastFlight = 0;
    std::map<quint64, Flight> m_inFlight;
};

} // namespace mivora
