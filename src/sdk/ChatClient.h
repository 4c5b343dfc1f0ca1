#pragma once

#include "core/Export.h"
#include "core/di/Container.h"

#include <QObject>

namespace mivora {

// Placeholder until the SDK subsystem lands: the chat client object the SDK
// entry object owns, with no calls yet.
class MIVORA_EXPORT ChatClient : public QObject
{
    Q_OBJECT

public:
    ChatClient();
};

namespace keys {
// The chat client of the shared SDK entry object (null while there is none),
// kept while something else holds it (shared). The entry object current when
// the handle is built is the one used.
MIVORA_EXPORT Factory<ChatClient> chatClient(Container &container = Container::shared());
} // namespace keys

} // namespace mivora
