#pragma once

#include "core/di/Factory.h"
#include "core/di/RecursiveLock.h"

#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace mivora {

namespace detail {

// A typed accessor from a shared container to one of its registrations.
template <class T>
using FactoryReference = std::function<Factory<T>()>;

template <SharedContainer C, class T>
FactoryReference<T> referenceTo(Factory<T> (C::*keyPath)())
{
    return [keyPath] { return (C::shared().*keyPath)(); };
}

template <SharedContainer C, class T>
FactoryReference<T> referenceTo(Factory<T> (*key)(C &))
{
    return [key] { return key(C::shared()); };
}

// A key of a shared container's registration of T: a member function of the
// container (`&AppContainer::theme`) or a free function taking the container
// (`&keys::socket`, as each subsystem declares its own keys).
template <class Key, class T>
concept KeyPathTo = requires(Key key) {
    { referenceTo(key) } -> std::same_as<FactoryReference<T>>;
};

// `->` of a wrapper: the object a pointer product points to, else the value.
template <class Product>
auto arrow(const Product &value)
{
    if constexpr (IsSharedPtr<Product>::value)
        return value.get();
    else
        return &value;
}

} // namespace detail

// A field that resolves its service from the shared container when its owner
// is built and keeps it for the owner's life:
//     Injected<ChatLogger> log{&keys::socket};
// Resolves on the thread that builds the owner.
template <class T>
class Injected
{
public:
    using Product = ProductOf<T>;

    template <detail::KeyPathTo<T> Key>
    Injected(Key keyPath)
        : reference_(detail::referenceTo(keyPath))
        , dependency_(reference_()())
    {
    }

    const Product &wrappedValue() const { return dependency_; }
    void setWrappedValue(Product value) { dependency_ = std::move(value); }
    auto operator->() const { return detail::arrow(dependency_); }
    decltype(auto) operator*() const { return *detail::arrow(dependency_); }

    // A fresh handle on the container's current registration.
    Factory<T> factory() const { return reference_(); }

    // Applies the reset to the registration, then resolves again.
    void resolve(FactoryResetOptions reset = FactoryResetOptions::none)
    {
        factory().reset(reset);
        dependency_ = factory()();
    }

private:
    detail::FactoryReference<T> reference_;
    Product dependency_;
};

// A field that resolves on its first read, under globalRecursiveLock(), and
// keeps the instance. Reads may come from any thread.
template <class T>
class LazyInjected
{
public:
    using Product = ProductOf<T>;

    template <detail::KeyPathTo<T> Key>
    LazyInjected(Key keyPath)
        : reference_(detail::referenceTo(keyPath))
    {
    }

    Product wrappedValue() const
    {
        std::lock_guard guard(globalRecursiveLock());
        if (initialize_)
            resolveLocked(FactoryResetOptions::none);
        return *dependency_;
    }
    // Replaces the value; a read before the first resolution still resolves.
    void setWrappedValue(Product value)
    {
        std::lock_guard guard(globalRecursiveLock());
        dependency_ = std::move(value);
    }
    auto operator->() const
    {
        std::lock_guard guard(globalRecursiveLock());
        if (initialize_)
            resolveLocked(FactoryResetOptions::none);
        return detail::arrow(*dependency_);
    }

    Factory<T> factory() const { return reference_(); }

    void resolve(FactoryResetOptions reset = FactoryResetOptions::none)
    {
        std::lock_guard guard(globalRecursiveLock());
        resolveLocked(reset);
    }

    // The instance held, without resolving (nothing before the first read).
    std::optional<Product> resolvedOrNil() const
    {
        std::lock_guard guard(globalRecursiveLock());
        return dependency_;
    }

private:
    void resolveLocked(FactoryResetOptions reset) const
    {
        factory().reset(reset);
        dependency_ = factory()();
        initialize_ = false;
    }

    detail::FactoryReference<T> reference_;
    mutable std::optional<Product> dependency_;
    mutable bool initialize_ = true;
};

// LazyInjected that holds its object only weakly: a read after the object was
// released gives null and does not resolve again. For object products only.
template <class T>
class WeakLazyInjected
{
public:
    using Product = ProductOf<T>;
    static_assert(detail::IsSharedPtr<Product>::value, "WeakLazyInjected holds objects only");
    using Object = typename detail::IsSharedPtr<Product>::Pointee;

    template <detail::KeyPathTo<T> Key>
    WeakLazyInjected(Key keyPath)
        : reference_(detail::referenceTo(keyPath))
    {
    }

    Product wrappedValue() const
    {
        std::lock_guard guard(globalRecursiveLock());
        if (initialize_)
            resolveLocked(FactoryResetOptions::none);
        return dependency_.lock();
    }
    void setWrappedValue(const Product &value)
    {
        std::lock_guard guard(globalRecursiveLock());
        dependency_ = value;
    }

    Factory<T> factory() const { return reference_(); }

    void resolve(FactoryResetOptions reset = FactoryResetOptions::none)
    {
        std::lock_guard guard(globalRecursiveLock());
        resolveLocked(reset);
    }

    Product resolvedOrNil() const
    {
        std::lock_guard guard(globalRecursiveLock());
        return dependency_.lock();
    }

private:
    void resolveLocked(FactoryResetOptions reset) const
    {
        factory().reset(reset);
        dependency_ = factory()();
        initialize_ = false;
    }

    detail::FactoryReference<T> reference_;
    mutable std::weak_ptr<Object> dependency_;
    mutable bool initialize_ = true;
};

} // namespace mivora
