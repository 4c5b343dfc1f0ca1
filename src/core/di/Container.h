#pragma once

#include "core/Export.h"
#include "core/di/Factory.h"
#include "core/di/ManagedContainer.h"

namespace mivora {

class ChatClient;
class ChatLogger;
class ChatTheme;
class Feedbacks;
class LinkerService;
class OrientationManager;
class SUILoggerService;

// The library's dependency container. Every service is a member function
// returning a Factory whose key is the function's own name; calling the handle
// resolves the service under its scope. Container::shared() is the one
// container of the process; a host app may read, replace or reset any
// registration through it, from any thread.
class MIVORA_EXPORT Container : public ManagedContainer, public AutoRegistering
{
public:
    // Containers are owned by std::shared_ptr: use std::make_shared<Container>().
    Container();

    // Created on first use, thread-safely; lives for the process.
    static Container &shared();

    // The logger service (singleton).
    Factory<SUILoggerService> loggerService();
    // The five scoped loggers (cached): the logger service's loggers.
    Factory<ChatLogger> global();
    Factory<ChatLogger> ui();
    Factory<ChatLogger> keychain();
    Factory<ChatLogger> socket();
    Factory<ChatLogger> network();

    // The chat client of the shared SDK entry object (null while there is
    // none), kept while something else holds it (shared).
    Factory<ChatClient> chatClient();
    // The colour theme (singleton): the built-in one until the chat entry view
    // registers the host's theme.
    Factory<ChatTheme> chatTheme();
    // The device orientation tracker (singleton).
    Factory<OrientationManager> orientation();
    // The chat's sound and haptic feedbacks (singleton).
    Factory<Feedbacks> feedbacks();
    // The REST endpoint client (singleton).
    Factory<LinkerService> linkerService();

    // Installs the library's preferred factories; runs before the container's
    // first use (and once more when the logger service is built).
    void autoRegister() override;

private:
    friend class SUILoggerService;
    // Registers, for each scope key without a registered factory, a factory
    // of a new logger of that scope (cached).
    void installMissingScopeLoggers();
};

// The process's logger service, resolved once through Container::shared()'s
// "loggerService" registration. Any thread.
MIVORA_EXPORT SUILoggerService &sharedLoggerService();

} // namespace mivora
