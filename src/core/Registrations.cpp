// The library's own registrations in the dependency container.
#include "core/di/Container.h"
#include "logging/ChatLogger.h"
#include "logging/SUILoggerService.h"

#include <memory>
#include <mutex>

namespace mivora {

namespace {

using ScopeRegistration = Factory<ChatLogger> (Container::*)();

struct ScopeKey
{
    ScopeRegistration registration;
    SUILogScope scope;
};

constexpr ScopeKey scopeKeys[] = {
    {&Container::global, SUILogScope::global},     {&Container::ui, SUILogScope::ui},
    {&Container::keychain, SUILogScope::keychain}, {&Container::socket, SUILogScope::socket},
    {&Container::network, SUILogScope::network},
};

} // namespace

Factory<SUILoggerService> Container::loggerService()
{
    return Factory<SUILoggerService>(*this, __func__, [] { return SUILoggerService::createShared(); }).singleton();
}

Factory<ChatLogger> Container::global()
{
    return makeFactory<ChatLogger>(__func__, [this] { return loggerService()()->global.wrappedValue(); }).cached();
}

Factory<ChatLogger> Container::ui()
{
    return makeFactory<ChatLogger>(__func__, [this] { return loggerService()()->ui.wrappedValue(); }).cached();
}

Factory<ChatLogger> Container::keychain()
{
    return makeFactory<ChatLogger>(__func__, [this] { return loggerService()()->keychain.wrappedValue(); })
        .cached();
}

Factory<ChatLogger> Container::socket()
{
    return makeFactory<ChatLogger>(__func__, [this] { return loggerService()()->socket.wrappedValue(); }).cached();
}

Factory<ChatLogger> Container::network()
{
    return makeFactory<ChatLogger>(__func__, [this] { return loggerService()()->network.wrappedValue(); })
        .cached();
}

void Container::installScopeLoggers(bool onlyMissing)
{
    std::lock_guard guard(globalRecursiveLock());
    for (const ScopeKey &key : scopeKeys) {
        Factory<ChatLogger> handle = (this->*key.registration)();
        if (onlyMissing && manager().registrations().contains(handle.registration.key))
            continue;
        handle.register_([scope = key.scope] { return std::make_shared<ChatLogger>(scope); });
    }
}

void Container::autoRegister()
{
    auto self = std::static_pointer_cast<Container>(shared_from_this());
    // The scope loggers' factories are in place before the service is built,
    // so building it never runs the scope keys' defaults (which need the service).
    loggerService().register_([self] {
        self->installScopeLoggers(/*onlyMissing=*/false);
        return SUILoggerService::createShared();
    });
}

SUILoggerService &sharedLoggerService()
{
    return *SUILoggerService::shared();
}

} // namespace mivora
