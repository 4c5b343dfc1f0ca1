#pragma once

#include "core/Export.h"
#include "model/ActionData.h"
#include "model/Postback.h"
#include "platform/socketio/Socket.h"

#include <boost/json/object.hpp>

#include <chrono>

namespace mivora {

// The outgoing half of a chat's socket, on its manager's default socket. Every
// operation returns at once (any thread); nothing checks the connection: an
// emit on a socket that is not connected is dropped by the client (an "error"
// event follows) and its completion log line is not written. Log lines go to
// the global logger at level info, secrets masked.
namespace EventPosting {

// Stores the caption in the keychain under "caption." + the value (the
// postback echo reads it back), emits "postback" with the value text, and
// logs " Postback: " once the transport took it.
MIVORA_EXPORT void sendPostback(socketio::Socket &socket, const Postback &postback);

// Sends a client action on the event its kind names (SEvent::socketEventName:
// "action", "read", "loadHistory" or "event") with its socket payload; a
// postback goes through sendPostback instead. Logs " Action …" at once and
// "Posted …" once the transport took it, form answers masked. A rating that
// the transport took posts "didPostRate" (user info {"eventId": its id}) on the
// default notification centre, on the GUI thread; one that was not sent posts
// nothing. A payload that cannot be written throws EncodingError before
// anything is logged or emitted.
MIVORA_EXPORT void post(socketio::Socket &socket, const ActionData &action);

// The time the server has to acknowledge a message.
inline constexpr std::chrono::seconds messageAckTimeout {10};

// Emits "message" with the payload, asking for an acknowledgement within
// messageAckTimeout. The outcome is logged by its status: an answer as
// "Message sended with ack: " and its items (info), none as the same text with
// the "NO ACK" marker and why (error: timed out, or the failure). `onAck`, when
// given, then runs with the outcome, on the socket's callback thread.
MIVORA_EXPORT void send(socketio::Socket &socket, const boost::json::object &message,
    socketio::AckCallback onAck = {});

} // namespace EventPosting

} // namespace mivora
