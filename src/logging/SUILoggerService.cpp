/*
 * Builds the one logger service and ties it to the container's keys. A first call of shared()
 * resolves the loggerService key, whose factory calls provide(). That registers a factory for each
 * scope key that lacks one, then builds the service, whose fields resolve those keys. The order
 * matters because a scope key's default factory asks the service for its logger, which cannot work
 * while the service is being built. One recursive lock covers the whole path, as these functions
 * take it again inside each other.
 */
#include "logging/SUILoggerService.h"

#include "core/MainThread.h"
#include "core/di/RecursiveLock.h"

#include <QCoreApplication>

#include <mutex>

namespace mivora {

namespace {

using ScopeKey = Factory<ChatLogger> (*)(Container &);

struct ScopeRegistration
{
    ScopeKey key;
    SUILogScope scope;
};

// Needs a row for each scope: a key left out would keep its default factory and ask for the
// service during the build.
constexpr ScopeRegistration scopeRegistrations[] = {
    {&keys::global, SUILogScope::global},
    {&keys::ui, SUILogScope::ui},
    {&keys::keychain, SUILogScope::keychain},
    {&keys::socket, SUILogScope::socket},
    {&keys::network, SUILogScope::network},
};

// Registers, for each scope key without a registered factory, a factory of a
// new logger of that scope (cached).
void installMissingScopeLoggers(Container &container)
{
    // Held over both the check and the registration, so two threads cannot both find a key
    // missing.
    std::lock_guard guard(globalRecursiveLock());
    for (const ScopeRegistration &registration : scopeRegistrations) {
        Factory<ChatLogger> handle = registration.key(container);
        // A factory registered earlier stays, so a program can supply its own logger for a scope.
        if (container.manager().registrations().contains(handle.registration.key))
            continue;
        handle.register_([scope = registration.scope] { return std::make_shared<ChatLogger>(scope); });
    }
}

} // namespace

Factory<SUILoggerService> keys::loggerService(Container &container)
{
    // The function's own name, through __func__, is the key, so renaming the function changes the
    // key. The same holds for the scope keys below.
    return container
        .makeFactory<SUILoggerService>(
            __func__, [] { return SUILoggerService::provide(Container::shared()); })
        .singleton();
}

Factory<ChatLogger> keys::global(Container &container)
{
    // The default factory keeps a reference to the container, which must outlive it. It takes the
    // logger out of the service's field; the four keys below work alike.
    return container
        .makeFactory<ChatLogger>(
            __func__, [&container] { return loggerService(container)()->global.wrappedValue(); })
        .cached();
}

Factory<ChatLogger> keys::ui(Container &container)
{
    return container
        .makeFactory<ChatLogger>(
            __func__, [&container] { return loggerService(container)()->ui.wrappedValue(); })
        .cached();
}

Factory<ChatLogger> keys::keychain(Container &container)
{
    return container
        .makeFactory<ChatLogger>(
            __func__, [&container] { return loggerService(container)()->keychain.wrappedValue(); })
        .cached();
}

Factory<ChatLogger> keys::socket(Container &container)
{
    return container
        .makeFactory<ChatLogger>(
            __func__, [&container] { return loggerService(container)()->socket.wrappedValue(); })
        .cached();
}

Factory<ChatLogger> keys::network(Container &container)
{
    return container
        .makeFactory<ChatLogger>(
            __func__, [&container] { return loggerService(container)()->network.wrappedValue(); })
        .cached();
}

SUILoggerService &sharedLoggerService()
{
    // The reference outlives the temporary pointer because shared() keeps a pointer of its own
    // that is not released.
    return *SUILoggerService::shared();
}

SUILoggerService::SUILoggerService()
{
    // The first use may come from a worker thread, and a QObject belongs to the thread that made
    // it. It can be moved from that thread, which is the one running here. Without an application
    // it stays where it is.
    if (QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

std::shared_ptr<SUILoggerService> SUILoggerService::shared()
{
    // Allocated and not deleted, so the service can still be reached while statics are destroyed
    // at exit.
    static auto *handle = new std::shared_ptr<SUILoggerService>;
    std::lock_guard guard(globalRecursiveLock());
    if (!*handle)
        *handle = keys::loggerService()();
    return *handle;
}

std::shared_ptr<SUILoggerService> SUILoggerService::provide(Container &container)
{
    std::lock_guard guard(globalRecursiveLock());
    // Must run before createShared(), whose new service resolves the scope keys at once.
    installMissingScopeLoggers(container);
    return createShared();
}

std::shared_ptr<SUILoggerService> SUILoggerService::createShared()
{
    // Built under the container lock rather than a static's own guard: the
    // fields resolve through the container, which would otherwise wait on
    // that guard from another thread while holding the lock.
    static auto *instance = new std::shared_ptr<SUILoggerService>;
    // The lock lets its own thread in again, so this flag is what notices a build that asks for
    // the service. Other threads wait at the lock and then find the finished instance.
    static bool building = false;
    std::lock_guard guard(globalRecursiveLock());
    if (*instance)
        return *instance;
    if (building)
        qFatal("The logger service was asked for while it was being built");
    building = true;
    // The constructor is private, which std::make_shared cannot reach.
    auto service = std::shared_ptr<SUILoggerService>(new SUILoggerService);
    Container::shared().autoRegister();
    *instance = service;
    building = false;
    // Work that fails on the GUI thread reports to the global logger from now on.
    setEscapedErrorReporter([global = service->global.wrappedValue()](const QString &message,
                                std::exception_ptr error) { global->error(message, std::move(error)); });
    return service;
}

std::shared_ptr<ChatLogger> SUILoggerService::logger(SUILogScope scope) const
{
    switch (scope) {
    case SUILogScope::ui:
        return ui.wrappedValue();
    case SUILogScope::keychain:
        return keychain.wrappedValue();
    case SUILogScope::socket:
        return socket.wrappedValue();
    case SUILogScope::network:
        return network.wrappedValue();
    // Leaves the switch for the return below, which also answers a value outside the enum with the
    // global logger.
    case SUILogScope::global:
        break;
    }
    return global.wrappedValue();
}

} // namespace mivora

#include "moc_SUILoggerService.cpp"
