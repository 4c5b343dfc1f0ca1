#pragma once

#include "core/di/Container.h"
#include "core/di/Resolving.h"

#include <optional>
#include <type_traits>

namespace mivora {

// A field resolved by type alone, from a container that adopts Resolving;
// holds nothing when the container does not.
template <class T>
class InjectedType
{
public:
    using Product = ProductOf<T>;

    InjectedType() { resolveFrom<Container>(); }
    explicit InjectedType(ManagedContainer &container)
    {
        if (auto *resolving = dynamic_cast<Resolving *>(&container))
            dependency_ = resolving->template resolve<T>();
    }

    const std::optional<Product> &wrappedValue() const { return dependency_; }
    void setWrappedValue(std::optional<Product> value) { dependency_ = std::move(value); }

private:
    template <class C>
    void resolveFrom()
    {
        if constexpr (std::is_base_of_v<Resolving, C>)
            dependency_ = C::shared().template resolve<T>();
    }

    std::optional<Product> dependency_;
};

} // namespace mivora
