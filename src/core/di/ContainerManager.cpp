/*
 * Holds one container's registrations, options and cached instances, and saves or restores them as
 * a unit. The public operations take globalRecursiveLock() themselves, while the map accessors and
 * optionsFor() take no lock and rely on the caller's. push() and pop() work as a stack of
 * snapshots, so the latest push is undone first. The default scope and the decorator lie outside
 * both the snapshots and the resets.
 */
#include "core/di/ContainerManager.h"

#include "core/di/RecursiveLock.h"

#include <mutex>

namespace mivora {

ContainerManager::ContainerManager() = default;
ContainerManager::~ContainerManager() = default;

std::shared_ptr<Scope> ContainerManager::defaultScope() const
{
    std::lock_guard guard(globalRecursiveLock());
    return defaultScope_;
}

void ContainerManager::setDefaultScope(std::shared_ptr<Scope> scope)
{
    std::lock_guard guard(globalRecursiveLock());
    defaultScope_ = std::move(scope);
}

// Hands out a copy, so the caller can run it after the lock is released, even if setDecorator()
// replaces the original meanwhile.
ContainerManager::Decorator ContainerManager::decorator() const
{
    std::lock_guard guard(globalRecursiveLock());
    return decorator_;
}

void ContainerManager::setDecorator(Decorator decorator)
{
    std::lock_guard guard(globalRecursiveLock());
    decorator_ = std::move(decorator);
}

ContainerManager::Registrations &ContainerManager::registrations()
{
    if (!registrations_) {
        registrations_ = std::make_unique<Registrations>();
        registrations_->reserve(minimumCapacity);
    }
    return *registrations_;
}

ContainerManager::Options &ContainerManager::options()
{
    if (!options_) {
        options_ = std::make_unique<Options>();
        options_->reserve(minimumCapacity);
    }
    return *options_;
}

Scope::Cache &ContainerManager::cache()
{
    if (!cache_)
        cache_ = std::make_unique<Scope::Cache>(minimumCapacity);
    return *cache_;
}

std::shared_ptr<const FactoryOptions> ContainerManager::optionsFor(const FactoryKey &key)
{
    // Reads the pointer directly rather than through options(), so a mere lookup does not allocate
    // the map.
    if (!options_)
        return nullptr;
    const auto it = options_->find(key);
    return it == options_->end() ? nullptr : it->second;
}

void ContainerManager::reset(FactoryResetOptions choice)
{
    std::lock_guard guard(globalRecursiveLock());
    switch (choice) {
    case FactoryResetOptions::all:
        registrations().clear();
        options().clear();
        cache().removeAll();
        // The cleared map has also lost what auto-registration put there, so the check is due
        // again.
        autoRegistrationCheckNeeded = true;
        break;
    case FactoryResetOptions::none:
        break;
    case FactoryResetOptions::registration:
        registrations().clear();
        autoRegistrationCheckNeeded = true;
        break;
    case FactoryResetOptions::context:
        if (options_) {
            for (auto &[key, stored] : *options_) {
                // Stored options are shared with the snapshots of push(), which copies only the
                // pointers. Changing a copy and swapping it in keeps the contexts in a snapshot,
                // so a later pop() brings them back.
                auto changed = std::make_shared<FactoryOptions>(*stored);
                changed->argumentContexts.reset();
                changed->contexts.reset();
                stored = std::move(changed);
            }
        }
        break;
    case FactoryResetOptions::scope:
        cache().removeAll();
        break;
    }
}

void ContainerManager::reset(const std::shared_ptr<Scope> &scope)
{
    std::lock_guard guard(globalRecursiveLock());
    // A null scope is ignored as well.
    if (!scope || scope->kind() == Scope::Kind::Singleton)
        return;
    cache().removeAll(scope->scopeID());
}

void ContainerManager::push()
{
    std::lock_guard guard(globalRecursiveLock());
    if (!stack_)
        stack_ = std::make_unique<std::vector<Snapshot>>();
    stack_->push_back(
        Snapshot{registrations(), options(), cache().snapshot(), autoRegistrationCheckNeeded});
}

void ContainerManager::pop()
{
    std::lock_guard guard(globalRecursiveLock());
    if (!stack_ || stack_->empty())
        return;
    // Moved out first, because pop_back() destroys the stack's element.
    Snapshot snapshot = std::move(stack_->back());
    stack_->pop_back();
    registrations() = std::move(snapshot.registrations);
    options() = std::move(snapshot.options);
    cache().restore(std::move(snapshot.cache));
    autoRegistrationCheckNeeded = snapshot.autoRegistrationCheckNeeded;
}

} // namespace mivora
