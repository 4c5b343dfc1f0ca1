#include "logging/SUILoggerService.h"

#include "core/di/RecursiveLock.h"

#include <QCoreApplication>

#include <mutex>

namespace mivora {

SUILoggerService::SUILoggerService()
{
    if (QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

std::shared_ptr<SUILoggerService> SUILoggerService::shared()
{
    static auto *handle = new std::shared_ptr<SUILoggerService>;
    std::lock_guard guard(globalRecursiveLock());
    if (!*handle)
        *handle = Container::shared().loggerService()();
    return *handle;
}

std::shared_ptr<SUILoggerService> SUILoggerService::createShared()
{
    // Built under the container lock rather than a static's own guard: the
    // fields resolve through the container, which would otherwise wait on
    // that guard from another thread while holding the lock.
    static auto *instance = new std::shared_ptr<SUILoggerService>;
    static bool building = false;
    std::lock_guard guard(globalRecursiveLock());
    if (*instance)
        return *instance;
    if (building)
        qFatal("The logger service was asked for while it was being built");
    building = true;
    Container &container = Container::shared();
    container.installMissingScopeLoggers();
    auto service = std::shared_ptr<SUILoggerService>(new SUILoggerService);
    container.autoRegister();
    *instance = service;
    building = false;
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
    case SUILogScope::global:
        break;
    }
    return global.wrappedValue();
}

} // namespace mivora
