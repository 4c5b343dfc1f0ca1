#pragma once

#include "core/Export.h"
#include "core/di/ContainerManager.h"
#include "core/di/Product.h"

#include <concepts>
#include <functional>
#include <memory>

namespace mivora {

template <class T>
class Factory;
template <class P, class T>
class ParameterFactory;

// A container of registrations. Containers are owned by std::shared_ptr
// (create them with std::make_shared): handles keep their container alive.
// Every operation may be called from any thread.
class MIVORA_EXPORT ManagedContainer : public std::enable_shared_from_this<ManagedContainer>
{
public:
    ManagedContainer();
    virtual ~ManagedContainer();
    ManagedContainer(const ManagedContainer &) = delete;
    ManagedContainer &operator=(const ManagedContainer &) = delete;

    ContainerManager &manager() const { return *manager_; }

    // A handle on this container for `key` (constant storage, usually
    // `__func__` of the registering function) with the given default factory.
    template <class T>
    Factory<T> makeFactory(const char *key, std::function<ProductOf<T>()> factory);
    template <class P, class T>
    ParameterFactory<P, T> makeParameterFactory(const char *key, std::function<ProductOf<T>(const P &)> factory);

    // A handle whose default factory gives nothing (a null or empty product)
    // until a factory is registered for it.
    template <class T>
    Factory<T> promised(const char *key);
    template <class P, class T>
    ParameterFactory<P, T> promisedParameter(const char *key);

    // Sets (or, given an empty function, removes) the container's decorator.
    void decorator(ContainerManager::Decorator decorator);
    void reset(FactoryResetOptions options);
    // Calls `body` with the container, then returns the container.
    ManagedContainer &with(const std::function<void(ManagedContainer &)> &body);

    // Runs autoRegister() once per arming of the check. Caller holds the lock.
    void checkAutoRegistration();

private:
    std::unique_ptr<ContainerManager> manager_;
};

// A container's hook that registers factories before its first use.
class MIVORA_EXPORT AutoRegistering
{
public:
    virtual ~AutoRegistering();
    virtual void autoRegister() = 0;
};

// A container type with one shared instance, `C::shared()`.
template <class C>
concept SharedContainer = std::derived_from<C, ManagedContainer> && requires {
    { C::shared() } -> std::same_as<C &>;
};

} // namespace mivora
