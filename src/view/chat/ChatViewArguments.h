#pragma once

#include "core/Export.h"
#include "model/ChatThread.h"
#include "model/Session.h"
#include "session/ChatModel.h"

#include <QString>

namespace mivora {

// What the entry view hands a chat screen: the chat state's parameters for a
// stored session or for a new conversation in a public thread. Pure; any thread.
struct MIVORA_EXPORT ChatViewArguments
{
    // The session's thread, session and theme, its last message, language "ru",
    // no transfer.
    static ChatModel::Parameters forSession(const Session &session, const QString &apiKey, const QString &userId);
    // A new conversation: the thread's owner (else `apiKey`) as company, no
    // session, the thread's transfer id, a fresh seed message (new mid, no text,
    // inbound, sent, the menu postback, now) and a header of the thread's name
    // (else its id) over its JSON text.
    static ChatModel::Parameters forThread(const ChatThread &thread, const QString &apiKey, const QString &userId);
    // The thread's name, else its id.
    static QString title(const ChatThread &thread);
};

} // namespace mivora
