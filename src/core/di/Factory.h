#pragma once

#include "core/di/FactoryRegistration.h"
#include "core/di/ManagedContainer.h"
#include "core/di/Scope.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace mivora {

// The modifiers shared by Factory and ParameterFactory. Each one changes the
// key's stored options (gated by `once`) and returns a copy of the handle.
template <class Handle, class P, class T>
class FactoryModifying
{
public:
    using Product = ProductOf<T>;
    using Function = std::function<Product(const P &)>;

    Handle scope(std::shared_ptr<Scope> scope) const
    {
        self().registration.scope(std::move(scope));
        return self();
    }
    Handle cached() const { return scope(Scope::cached()); }
    Handle graph() const { return scope(Scope::graph()); }
    Handle shared() const { return scope(Scope::shared()); }
    Handle singleton() const { return scope(Scope::singleton()); }
    Handle unique() const { return scope(Scope::unique()); }

    // Keeps an instance for `seconds` after its last hit (for scopes that keep one).
    Handle timeToLive(double seconds) const
    {
        self().registration.updateOptions([seconds](FactoryOptions &options) { options.ttl = seconds; });
        return self();
    }
    Handle decorator(std::function<void(const Product &)> decorator) const
    {
        self().registration.decorator(std::move(decorator));
        return self();
    }
    // Stores `factory` as an override for each context (preview, test and
    // debug store nothing). A factory of a Factory takes no argument.
    template <class F>
    Handle context(const std::vector<FactoryContextType> &contexts, F factory) const
    {
        const Function adapted = adapt(std::move(factory));
        using Kind = FactoryContextType::Kind;
        for (const FactoryContextType &context : contexts) {
            if (context.kind() != Kind::preview && context.kind() != Kind::test && context.kind() != Kind::debug)
                self().registration.context(context, adapted);
        }
        return self();
    }
    template <class F>
    Handle onArg(const QString &argument, F factory) const
    {
        return context({FactoryContextType::arg(argument)}, std::move(factory));
    }
    template <class F>
    Handle onArgs(const QStringList &arguments, F factory) const
    {
        return context({FactoryContextType::args(arguments)}, std::move(factory));
    }
    template <class F>
    Handle onPreview(F factory) const { return context({FactoryContextType::preview()}, std::move(factory)); }
    template <class F>
    Handle onTest(F factory) const { return context({FactoryContextType::test()}, std::move(factory)); }
    template <class F>
    Handle onDebug(F factory) const { return context({FactoryContextType::debug()}, std::move(factory)); }
    template <class F>
    Handle onSimulator(F factory) const
    {
        return context({FactoryContextType::simulator()}, std::move(factory));
    }
    template <class F>
    Handle onDevice(F factory) const { return context({FactoryContextType::device()}, std::move(factory)); }

    // Freezes the modifiers applied before it: later reads of the registration
    // skip them. The returned handle may still register and modify.
    Handle once() const
    {
        self().registration.updateOptions([](FactoryOptions &options) { options.once = true; });
        Handle copy = self();
        copy.registration.once = true;
        return copy;
    }
    Handle reset(FactoryResetOptions options) const
    {
        self().registration.reset(options);
        return self();
    }

private:
    template <class F>
    static Function adapt(F factory)
    {
        if constexpr (std::is_invocable_v<F &, const P &>)
            return Function(std::move(factory));
        else
            return [factory = std::move(factory)](const P &) { return factory(); };
    }

    const Handle &self() const { return static_cast<const Handle &>(*this); }
};

// A registration handle without parameter. Calling it resolves an instance
// under the key's scope; any thread may call it.
template <class T>
class Factory : public FactoryModifying<Factory<T>, Void, T>
{
public:
    using Product = ProductOf<T>;

    Factory(ManagedContainer &container, const char *key, std::function<Product()> factory)
        : registration(container, key, [factory = std::move(factory)](const Void &) { return factory(); })
    {
    }
    explicit Factory(FactoryRegistration<Void, T> registration)
        : registration(std::move(registration))
    {
    }

    Product operator()() const { return registration.resolve(Void{}); }
    Product resolve() const { return registration.resolve(Void{}); }

    // Replaces the key's factory for later resolutions and drops the key's kept instance.
    Factory register_(std::function<Product()> factory) const
    {
        registration.register_([factory = std::move(factory)](const Void &) { return factory(); });
        return *this;
    }

    FactoryRegistration<Void, T> registration;
};

// A registration handle whose factories take one argument. The argument is not
// part of the key: a caching scope hands out the first instance for every argument.
template <class P, class T>
class ParameterFactory : public FactoryModifying<ParameterFactory<P, T>, P, T>
{
public:
    using Product = ProductOf<T>;

    ParameterFactory(ManagedContainer &container, const char *key, std::function<Product(const P &)> factory)
        : registration(container, key, std::move(factory))
    {
    }

    Product operator()(const P &parameter) const { return registration.resolve(parameter); }
    Product resolve(const P &parameter) const { return registration.resolve(parameter); }

    ParameterFactory register_(std::function<Product(const P &)> factory) const
    {
        registration.register_(std::move(factory));
        return *this;
    }

    FactoryRegistration<P, T> registration;
};

template <class T>
Factory<T> ManagedContainer::makeFactory(const char *key, std::function<ProductOf<T>()> factory)
{
    return Factory<T>(*this, key, std::move(factory));
}

template <class P, class T>
ParameterFactory<P, T> ManagedContainer::makeParameterFactory(const char *key,
                                                              std::function<ProductOf<T>(const P &)> factory)
{
    return ParameterFactory<P, T>(*this, key, std::move(factory));
}

template <class T>
Factory<T> ManagedContainer::promised(const char *key)
{
    static_assert(detail::IsSharedPtr<ProductOf<T>>::value || detail::IsOptional<ProductOf<T>>::value,
                  "a promised registration hands out a pointer or an optional");
    return Factory<T>(*this, key, [] { return ProductOf<T>{}; });
}

template <class P, class T>
ParameterFactory<P, T> ManagedContainer::promisedParameter(const char *key)
{
    static_assert(detail::IsSharedPtr<ProductOf<T>>::value || detail::IsOptional<ProductOf<T>>::value,
                  "a promised registration hands out a pointer or an optional");
    return ParameterFactory<P, T>(*this, key, [](const P &) { return ProductOf<T>{}; });
}

} // namespace mivora
