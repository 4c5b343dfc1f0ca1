#pragma once

#include "core/Export.h"
#include "core/di/Factory.h"
#include "core/di/RecursiveLock.h"

#include <functional>
#include <mutex>
#include <optional>

namespace mivora {

// The key text of registrations made by type alone.
inline constexpr const char typeResolutionKey[] = "*";

// Lets a container register and resolve services by their type alone. Adopt
// it beside ManagedContainer:
//     class AppContainer : public ManagedContainer, public Resolving { ... };
class MIVORA_EXPORT Resolving
{
public:
    virtual ~Resolving();

    // Registers `factory` for the type T (replacing an earlier one) and returns
    // the handle, on which modifiers such as a scope can be set.
    template <class T>
    Factory<T> register_(std::function<ProductOf<T>()> factory)
    {
        std::lock_guard guard(globalRecursiveLock());
        ManagedContainer &container = resolvingContainer();
        container.checkAutoRegistration();
        Factory<T> handle(container, typeResolutionKey, factory);
        handle.register_(std::move(factory));
        return handle;
    }

    // The handle of the factory registered for T, or nothing.
    template <class T>
    std::optional<Factory<T>> factory()
    {
        std::lock_guard guard(globalRecursiveLock());
        ManagedContainer &container = resolvingContainer();
        container.checkAutoRegistration();
        auto &registrations = container.manager().registrations();
        const auto it = registrations.find(FactoryKey(typeid(ProductOf<T>), typeResolutionKey));
        if (it == registrations.end())
            return std::nullopt;
        const auto *registered = it->second->template as<Void, ProductOf<T>>();
        if (!registered)
            return std::nullopt;
        return Factory<T>(FactoryRegistration<Void, T>(container, typeResolutionKey, *registered));
    }

    // The instance of the factory registered for T, or nothing.
    template <class T>
    std::optional<ProductOf<T>> resolve()
    {
        if (std::optional<Factory<T>> handle = factory<T>())
            return handle->resolve();
        return std::nullopt;
    }

private:
    ManagedContainer &resolvingContainer();
};

// Resolves a registration of a shared container by key path:
//     auto theme = resolve(&keys::chatTheme);
template <SharedContainer C, class T>
ProductOf<T> resolve(Factory<T> (C::*keyPath)())
{
    return (C::shared().*keyPath)()();
}
template <SharedContainer C, class T>
ProductOf<T> resolve(Factory<T> (*key)(C &))
{
    return key(C::shared())();
}

} // namespace mivora
