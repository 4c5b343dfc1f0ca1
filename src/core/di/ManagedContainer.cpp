/*
 * Ties a container to its ContainerManager and runs the container's optional registration hook.
 * Decorator and reset calls go straight to the manager, while checkAutoRegistration is called by
 * registration operations before they read stored state.
 */
#include "core/di/ManagedContainer.h"

#include "core/di/RecursiveLock.h"

#include <mutex>

namespace mivora {

namespace {

// Clears the "auto-registering" flag however autoRegister() ends.
class AutoRegisteringFlag
{
public:
    explicit AutoRegisteringFlag(ContainerManager &manager)
        : manager_(manager)
    {
        manager_.autoRegistering = true;
    }
    ~AutoRegisteringFlag() { manager_.autoRegistering = false; }

private:
    ContainerManager &manager_;
};

} // namespace

ManagedContainer::ManagedContainer()
    : manager_(std::make_unique<ContainerManager>())
{
}

ManagedContainer::~ManagedContainer() = default;

void ManagedContainer::decorator(ContainerManager::Decorator decorator)
{
    manager_->setDecorator(std::move(decorator));
}

void ManagedContainer::reset(FactoryResetOptions options)
{
    manager_->reset(options);
}

ManagedContainer &ManagedContainer::with(const std::function<void(ManagedContainer &)> &body)
{
    body(*this);
    return *this;
}

void ManagedContainer::checkAutoRegistration()
{
    ContainerManager &manager = *manager_;
    if (!manager.autoRegistrationCheckNeeded)
        return;
    // Cleared first, so registrations made by the hook do not run it again.
    manager.autoRegistrationCheckNeeded = false;
    // Stays set until this function returns; registerFactory reads it and leaves cached instances
    // alone while the hook registers.
    AutoRegisteringFlag flag(manager);
    // The hook is a separate base class, found by a cast across the object's bases; a container
    // without it only has the check cleared.
    if (auto *hook = dynamic_cast<AutoRegistering *>(this))
        hook->autoRegister();
}

AutoRegistering::~AutoRegistering() = default;

} // namespace mivora
