#pragma once

#include "core/Export.h"
#include "core/di/Factory.h"
#include "core/di/ManagedContainer.h"

namespace mivora {

class ChatLogger;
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

    // Installs the library's preferred factories; runs before the container's
    // first use (and once more when the logger service is built).
    void autoRegister() override;

private:
    friend class SUILoggerService;
    // Registers, for each scope key, a factory of a new logger of that scope
    // (cached); with `onlyMissing`, only for keys without a registered factory.
    void installScopeLoggers(bool onlyMissing);
};

// The process's logger service, resolved once through Container::shared()'s
// "loggerService" registration. Any thread.
MIVORA_EXPORT SUILoggerService &sharedLoggerService();

} // namespace mivora
