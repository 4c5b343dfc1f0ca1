#pragma once

#include "core/Export.h"
#include "model/ChatMessage.h"

#include <QList>

#include <memory>

namespace mivora {

// A copy of a message that shares no mutable object with it (its postback,
// attachments and event objects are copied too), for a reader on another thread or a holder
// whose messages must not follow later merges. Any thread that may read the
// original.
MIVORA_EXPORT std::shared_ptr<ChatMessage> valueCopy(const ChatMessage &message);
MIVORA_EXPORT QList<std::shared_ptr<ChatMessage>> valueCopies(
    const QList<std::shared_ptr<ChatMessage>> &messages);

} // namespace mivora
