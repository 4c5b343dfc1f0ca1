// The library's own registrations in the dependency container.
#include "core/di/Container.h"
#include "logging/ChatLogger.h"
#include "core/OrientationManager.h"
#include "logging/SUILoggerService.h"
#include "media/Feedbacks.h"
#include "network/LinkerService.h"
#include "sdk/ChatClient.h"
#include "sdk/MainMivoraChatSDK.h"
#include "sdk/MivoraChatProvider.h"
#include "theme/ChatTheme.h"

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

Factory<ChatClient> Container::chatClient()
{
    // The entry object current when the handle is built is the one used.
    return makeFactory<ChatClient>(__func__,
                                   [sdk = MivoraChatProvider::defaultValue()] {
                                       return sdk ? sdk->chatClient() : std::shared_ptr<ChatClient>();
                                   })
        .shared();
}

Factory<ChatTheme> Container::chatTheme()
{
    return makeFactory<ChatTheme>(__func__, [] { return ChatTheme::defaultTheme(); }).singleton();
}

Factory<OrientationManager> Container::orientation()
{
    return makeFactory<OrientationManager>(__func__, [] { return OrientationManager::shared(); }).singleton();
}

Factory<Feedbacks> Container::feedbacks()
{
    return makeFactory<Feedbacks>(__func__, [] { return Feedbacks::shared(); }).singleton();
}

Factory<LinkerService> Container::linkerService()
{
    return makeFactory<LinkerService>(__func__, [] { return LinkerService::shared(); }).singleton();
}

void Container::installMissingScopeLoggers()
{
    std::lock_guard guard(globalRecursiveLock());
    for (const ScopeKey &key : scopeKeys) {
        Factory<ChatLogger> handle = (this->*key.registration)();
        if (manager().registrations().contains(handle.registration.key))
            continue;
        handle.register_([scope = key.scope] { return std::make_shared<ChatLogger>(scope); });
    }
}

void Container::autoRegister()
{
    auto self = std::static_pointer_cast<Container>(shared_from_this());
    // The scope loggers' factories are in place before the service is built,
    // so building it never runs the scope keys' defaults (which need the
    // service). Factories already there are kept: registering them again would
    // drop the loggers the service holds, and the keys would hand out others.
    loggerService().register_([self] {
        self->installMissingScopeLoggers();
        return SUILoggerService::createShared();
    });
    orientation().register_([] { return OrientationManager::shared(); });
    // The object the views' environment default also gives, not Feedbacks::shared().
    feedbacks().register_([] { return Feedbacks::defaultFeedbacks(); });
    linkerService().register_([] { return LinkerService::shared(); });
}

SUILoggerService &sharedLoggerService()
{
    return *SUILoggerService::shared();
}

} // namespace mivora
