/*
 * Gives typed handles access to a container's type-erased registrations. FactoryRegistration wraps
 * factories and decorators in typed holders and passes them to RegistrationOps, which stores them
 * without knowing their types. On the way back, resolve asks for a factory whose type tags match,
 * runs it through the scope that applies, and then lets the decorators see the result.
 */
#pragma once

#include "core/Export.h"
#include "core/di/FactoryKey.h"
#include "core/di/FactoryOptions.h"
#include "core/di/ManagedContainer.h"
#include "core/di/Product.h"
#include "core/di/RecursiveLock.h"
#include "core/di/Scope.h"

#include <any>
#include <functional>
#include <memory>
#include <mutex>

namespace mivora {

namespace detail {

// The type-independent steps of a registration; each takes globalRecursiveLock().
struct MIVORA_EXPORT RegistrationOps
{
    static void registerFactory(ManagedContainer &container, const FactoryKey &key, bool once,
                                std::shared_ptr<const AnyFactory> factory);
    static void setScope(ManagedContainer &container, const FactoryKey &key, bool once,
                         std::shared_ptr<Scope> scope);
    static void updateOptions(ManagedContainer &container, const FactoryKey &key, bool once,
                              const std::function<void(FactoryOptions &)> &change);
    static void storeContext(ManagedContainer &container, const FactoryKey &key, bool once,
                             const FactoryContextType &context, std::shared_ptr<const AnyFactory> factory);
    static void reset(ManagedContainer &container, const FactoryKey &key, bool once,
                      FactoryResetOptions options);
    // The override for the running process, else the registered factory (either
    // only when made for exactly these types), else null. Caller holds the lock.
    static std::shared_ptr<const AnyFactory> chooseFactory(ContainerManager &manager, const FactoryKey &key,
                                                           const FactoryOptions *options,
                                                           bool (*fits)(const AnyFactory &));
};

} // namespace detail

// The registration behind a handle: key, container, default factory and the
// handle's `once` flag. Copies refer to the same stored state. Every operation
// holds globalRecursiveLock() for its whole run, factory call included.
template <class P, class T>
class FactoryRegistration
{
public:
    using Product = ProductOf<T>;
    using Function = std::function<Product(const P &)>;

    // The container must already be owned by a std::shared_ptr, or shared_from_this() throws
    // std::bad_weak_ptr; a handle therefore cannot be made in the container's constructor.
    FactoryRegistration(ManagedContainer &container, const char *key, Function factory)
        : key(typeid(Product), key)
        , container(container.shared_from_this())
        , factory(std::move(factory))
    {
    }

    // Built from the product type and the text, not from P. Handles that differ only in parameter
    // type share one entry, and the type check in fits() keeps them from calling each other's
    // factories.
    FactoryKey key;
    std::shared_ptr<ManagedContainer> container;
    Function factory;
    bool once = false;

    Product resolve(const P &parameter) const;

    void register_(Function newFactory) const
    {
        // The holder's type arguments must be the same P and Product that fits() asks for, or the
        // stored factory would be passed over on resolution.
        detail::RegistrationOps::registerFactory(*container, key, once,
                                                 std::make_shared<TypedFactory<P, Product>>(std::move(newFactory)));
    }
    void scope(std::shared_ptr<Scope> scope) const
    {
        detail::RegistrationOps::setScope(*container, key, once, std::move(scope));
    }
    void updateOptions(const std::function<void(FactoryOptions &)> &change) const
    {
        detail::RegistrationOps::updateOptions(*container, key, once, change);
    }
    void context(const FactoryContextType &context, Function override_) const
    {
        detail::RegistrationOps::storeContext(*container, key, once, context,
                                              std::make_shared<TypedFactory<P, Product>>(std::move(override_)));
    }
    void decorator(std::function<void(const Product &)> decorator) const
    {
        auto stored = std::make_shared<TypedDecorator<Product>>(std::move(decorator));
        // Capturing by reference is enough, as the callback runs before updateOptions returns.
        updateOptions([&](FactoryOptions &options) { options.decorator = stored; });
    }
    void reset(FactoryResetOptions options) const
    {
        detail::RegistrationOps::reset(*container, key, once, options);
    }

private:
    static bool fits(const AnyFactory &candidate) { return candidate.as<P, Product>() != nullptr; }
};

template <class P, class T>
auto FactoryRegistration<P, T>::resolve(const P &parameter) const -> Product
{
    std::lock_guard lock(globalRecursiveLock());
    // Must come before the lookups below, so that what the hook registers counts for this very
    // resolution.
    container->checkAutoRegistration();
    ContainerManager &manager = container->manager();
    // Holding the pointer keeps these options for the whole call, even if the factory changes the
    // key's options meanwhile.
    const std::shared_ptr<const FactoryOptions> options = manager.optionsFor(key);
    // Held for the call: a registration made by the factory itself cannot free it.
    const std::shared_ptr<const AnyFactory> chosen
        = detail::RegistrationOps::chooseFactory(manager, key, options.get(), &fits);
    // The cast result needs no null check, since chooseFactory returns only factories that passed
    // fits(). Nothing is copied: the reference points into the holder or to this handle's default
    // factory.
    const Function &make = chosen ? *chosen->as<P, Product>() : factory;

    // The depth guard covers the scope lookup and the factory call, with any nested resolutions,
    // and ends before the decorators run.
    Product instance = [&]() -> Product {
        ResolutionDepthGuard depth;
        // A scope stored for the key wins over the container's default. With neither, the factory
        // is called directly and nothing is cached.
        std::shared_ptr<Scope> scope = options && options->scope ? options->scope : manager.defaultScope();
        if (!scope)
            return make(parameter);
        return scope->template resolve<Product>(manager.cache(), key, options ? options->ttl : std::nullopt,
                                                [&] { return make(parameter); });
    }();

    // Decorators run on every resolution, also when the scope hands back an instance it already
    // held. The key's own decorator comes first, then the container's.
    if (options && options->decorator) {
        if (const auto *decorate = options->decorator->template as<Product>())
            (*decorate)(instance);
    }
    // The local copy stays valid if the decorator replaces itself during the call. The std::any
    // holds a copy of the product: a shared pointer still leads to the same object, while changes
    // to a plain value do not reach the caller.
    if (const ContainerManager::Decorator decorate = manager.decorator())
        decorate(std::any(instance));
    return instance;
}

} // namespace mivora
