#pragma once

#include "core/Export.h"
#include "model/ActionData.h"
#include "model/ActionDataSubject.h"
#include "model/ChatMessage.h"
#include "model/ConnectionMessages.h"
#include "model/EventData.h"

#include <QObject>
#include <QString>

#include <memory>

namespace mivora {

// The process-wide bus between the socket handlers (and the chat views) and
// the chat states. Each stream is a signal; a value goes to the connections
// that exist when it is sent and is not kept. Incoming records carry the route
// of the connection they came on (SocketClient::route()), so a chat state takes
// only its own connection's traffic: two open chats of one thread, of one user
// or of two, hear nothing of each other. Any thread may send (emit); a receiver gets the
// value on its own thread (queued when that is another thread), values sent
// from one thread in the order sent.
class MIVORA_EXPORT EventBus : public QObject
{
    Q_OBJECT

public:
    // The one bus, created on first use from any thread; it lives on the GUI thread.
    static EventBus &shared();

    // The client actions (a rating, a filled form, a button postback, ...): the
    // model's action bus, which form submission publishes on. Send with
    // `send(action)`, receive its `sent` signal.
    static ActionDataSubject &actionDataSubject() { return mivora::actionDataSubject(); }

Q_SIGNALS:
    // An event the server sent on the connection `route`: a decoded "event", a
    // "modifyOrDelete", or the acceptance of an echoed postback.
    void eventDataSubject(const QString &route, const mivora::EventData &event);
    // A message the server sent on the connection `route` (a received message
    // is not changed after it is sent here).
    void chatMessageSubject(const QString &route, const std::shared_ptr<mivora::ChatMessage> &message);
    // The server's "setup" on the connection `route`.
    void setupMessageSubject(const QString &route, const mivora::SetupMessage &message);
    // The server's "info".
    void infoMessageSubject(const QString &route, const mivora::InfoMessage &message);
    // Typing actions of the chat screens; nothing in the library sends on it.
    void typingActionSubject(const mivora::ActionData &action);

private:
    EventBus();
};

} // namespace mivora
