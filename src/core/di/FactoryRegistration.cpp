/*
 * Carries out the changes that registration handles ask of a container, and picks the factory for
 * a resolution. Factories, options and cached instances live in the ContainerManager under the
 * same key, so each operation takes the lock and works on these separate stores as one step.
 * Option changes copy the stored options, edit the copy and put it in place of the old one. The
 * once flag passed by a handle is compared with the stored one, and on a mismatch the change is
 * dropped silently.
 */
#include "core/di/FactoryRegistration.h"

namespace mivora::detail {

namespace {

// The cache that holds a key's box under its stored scope.
Scope::Cache &cacheFor(ContainerManager &manager, const FactoryOptions *options)
{
    // A scope may bring its own cache; without one, or without a stored scope, the container's
    // cache is used. Removal has to look in the same cache that the scope fills.
    if (options && options->scope) {
        if (Scope::Cache *own = options->scope->internalCache())
            return *own;
    }
    return manager.cache();
}

bool onceMatches(const FactoryOptions *options, bool once)
{
    // Missing options count as once = false, so a handle with once set changes nothing through
    // updateOptions until options carrying the flag are stored.
    return (options ? options->once : false) == once;
}

} // namespace

void RegistrationOps::registerFactory(ManagedContainer &container, const FactoryKey &key, bool once,
                                      std::shared_ptr<const AnyFactory> factory)
{
    std::lock_guard guard(globalRecursiveLock());
    // Runs before the options are read, because the hook may itself register factories or set
    // options for this key.
    container.checkAutoRegistration();
    ContainerManager &manager = container.manager();
    const auto options = manager.optionsFor(key);
    // Unlike option changes, a key without stored options takes any handle's
    // registration (also a once() handle's, after a reset).
    if (options && options->once != once)
        return;
    manager.registrations().insert_or_assign(key, std::move(factory));
    // The next resolution makes a new instance with the new factory, except
    // while the container auto-registers.
    if (!manager.autoRegistering && options && options->scope)
        cacheFor(manager, options.get()).removeEntry(key);
}

void RegistrationOps::setScope(ManagedContainer &container, const FactoryKey &key, bool once,
                               std::shared_ptr<Scope> scope)
{
    std::lock_guard guard(globalRecursiveLock());
    container.checkAutoRegistration();
    ContainerManager &manager = container.manager();
    const auto options = manager.optionsFor(key);
    if (!options) {
        auto fresh = std::make_shared<FactoryOptions>();
        fresh->scope = std::move(scope);
        manager.options().insert_or_assign(key, std::move(fresh));
        return;
    }
    // Setting the scope already stored ends here, so the cached instance survives a repeated call.
    if (options->once != once || options->scope == scope)
        return;
    // A resolution in progress may still hold the old options, so the edit goes into a copy.
    auto changed = std::make_shared<FactoryOptions>(*options);
    changed->scope = std::move(scope);
    manager.options().insert_or_assign(key, std::move(changed));
    manager.cache().removeEntry(key);
}

void RegistrationOps::updateOptions(ManagedContainer &container, const FactoryKey &key, bool once,
                                    const std::function<void(FactoryOptions &)> &change)
{
    std::lock_guard guard(globalRecursiveLock());
    container.checkAutoRegistration();
    ContainerManager &manager = container.manager();
    const auto options = manager.optionsFor(key);
    if (!onceMatches(options.get(), once))
        return;
    auto changed = options ? std::make_shared<FactoryOptions>(*options) : std::make_shared<FactoryOptions>();
    // The callback runs under the lock on a copy not yet stored; if it throws, the stored options
    // stay as they were.
    change(*changed);
    manager.options().insert_or_assign(key, std::move(changed));
}

void RegistrationOps::storeContext(ManagedContainer &container, const FactoryKey &key, bool once,
                                   const FactoryContextType &context, std::shared_ptr<const AnyFactory> factory)
{
    using Kind = FactoryContextType::Kind;
    updateOptions(container, key, once, [&](FactoryOptions &options) {
        switch (context.kind()) {
        case Kind::arg:
        case Kind::args:
            if (!options.argumentContexts)
                options.argumentContexts.emplace();
            // All listed arguments share one factory object: args({"a", "b"}) adds two entries
            // pointing to it. An argument stored earlier gets the new factory, and other entries
            // stay.
            for (const QString &argument : context.arguments())
                options.argumentContexts->insert(argument, factory);
            break;
        case Kind::simulator:
        case Kind::device:
            if (!options.contexts)
                options.contexts.emplace();
            options.contexts->insert(context.kind() == Kind::simulator ? QStringLiteral("simulator")
                                                                       : QStringLiteral("device"),
                                     factory);
            break;
        case Kind::preview:
        case Kind::test:
        case Kind::debug:
            break;
        }
    });
}

void RegistrationOps::reset(ManagedContainer &container, const FactoryKey &key, bool once,
                            FactoryResetOptions choice)
{
    std::lock_guard guard(globalRecursiveLock());
    ContainerManager &manager = container.manager();
    const auto options = manager.optionsFor(key);
    switch (choice) {
    case FactoryResetOptions::all:
        // The local pointer keeps the options alive, so the scope's cache can be found whatever is
        // erased from the manager.
        cacheFor(manager, options.get()).removeEntry(key);
        manager.registrations().erase(key);
        manager.options().erase(key);
        break;
    case FactoryResetOptions::none:
        break;
    case FactoryResetOptions::registration:
        manager.registrations().erase(key);
        break;
    case FactoryResetOptions::context:
        // Takes the lock a second time on this thread, which works only because it is recursive.
        updateOptions(container, key, once, [](FactoryOptions &changed) {
            changed.argumentContexts.reset();
            changed.contexts.reset();
        });
        break;
    case FactoryResetOptions::scope:
        cacheFor(manager, options.get()).removeEntry(key);
        break;
    }
}

std::shared_ptr<const AnyFactory> RegistrationOps::chooseFactory(ContainerManager &manager, const FactoryKey &key,
                                                                 const FactoryOptions *options,
                                                                 bool (*fits)(const AnyFactory &))
{
    if (options) {
        // An override made for other types does not end the search: the registered factory is
        // tried next. With neither, the null result makes the caller use its handle's default
        // factory.
        if (auto override_ = options->factoryForCurrentContext(); override_ && fits(*override_))
            return override_;
    }
    const auto &registrations = manager.registrations();
    const auto it = registrations.find(key);
    if (it != registrations.end() && fits(*it->second))
        return it->second;
    return nullptr;
}

} // namespace mivora::detail
