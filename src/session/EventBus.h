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
// that exist when it is sent and is not kept. Incoming records carry the
// thread identifier of the socket they came on, so a chat state can ignore
// another open chat's traffic. Any thread may send (emit); a receiver gets the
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
    // An event the server sent on the chat of `threadId`: a decoded "event", a
    // "modifyOrDelete", or the acceptance of an echoed postback.
    void eventDataSubject(const QString &threadId, const mivora::EventData &event);
    // A message the server sent on the chat of `threadId` (a received message is
    // not changed after it is sent here).
    void chatMessageSubject(const QString &threadId, const std::shared_ptr<mivora::ChatMessage> &message);
    // The server's "setup" of the chat on thread `threadId`.
    void setupMessageSubject(const QString &threadId, const mivora::SetupMessage &message);
    // The server's "info".
    void infoMessageSubject(const QString &threadId, const mivora::InfoMessage &message);
    // Typing actions of the chat screens; nothing in the library sends on it.
    void typingActionSubject(const mivora::ActionData &action);

private:
    EventBus();
};

} // namespace mivora
