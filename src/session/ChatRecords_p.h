#pragma once

// What a received record does to a chat's message list: the chat model's
// answers to messages and events, also applied by a chat that was left while
// records still waited for it (ChatModel's destructor).

#include "model/EventData.h"
#include "model/Session.h"
#include "model/Typing.h"
#include "session/MessageStore.h"

#include <QList>

#include <memory>
#include <optional>

namespace mivora::chatrecords {

// Folds a received message into `list` (a button press enters through its
// local echo instead) and logs it; true when the list changed (to be saved).
bool applyMessage(MessageStore &list, const std::shared_ptr<ChatMessage> &message);

// What an event did beside its change of the list.
struct EventOutcome
{
    // Whether the list is to be saved.
    bool save = true;
    // The typing indicator the event shows (its originator the last of `originators`).
    std::optional<TypingEvent> typing;
};

EventOutcome applyEvent(MessageStore &list, const EventData &event, const QList<Originator> &originators);

} // namespace mivora::chatrecords
