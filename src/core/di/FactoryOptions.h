#pragma once

#include "core/Export.h"
#include "core/di/Scope.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>

namespace mivora {

// A stored factory, type-erased. It serves a registration only when its
// parameter and product types are exactly the registration's.
class MIVORA_EXPORT AnyFactory
{
public:
    AnyFactory(std::type_index parameterType, std::type_index productType);
    virtual ~AnyFactory();

    template <class P, class T>
    const std::function<T(const P &)> *as() const;

private:
    std::type_index parameterType_;
    std::type_index productType_;
};

template <class P, class T>
class TypedFactory final : public AnyFactory
{
public:
    explicit TypedFactory(std::function<T(const P &)> factory)
        : AnyFactory(typeid(P), typeid(T))
        , factory(std::move(factory))
    {
    }
    const std::function<T(const P &)> factory;
};

template <class P, class T>
const std::function<T(const P &)> *AnyFactory::as() const
{
    if (parameterType_ != std::type_index(typeid(P)) || productType_ != std::type_index(typeid(T)))
        return nullptr;
    return &static_cast<const TypedFactory<P, T> *>(this)->factory;
}

// A registration's decorator, type-erased; used only for its own product type.
class MIVORA_EXPORT AnyDecorator
{
public:
    explicit AnyDecorator(std::type_index productType);
    virtual ~AnyDecorator();

    template <class T>
    const std::function<void(const T &)> *as() const;

private:
    std::type_index productType_;
};

template <class T>
class TypedDecorator final : public AnyDecorator
{
public:
    explicit TypedDecorator(std::function<void(const T &)> decorator)
        : AnyDecorator(typeid(T))
        , decorator(std::move(decorator))
    {
    }
    const std::function<void(const T &)> decorator;
};

template <class T>
const std::function<void(const T &)> *AnyDecorator::as() const
{
    if (productType_ != std::type_index(typeid(T)))
        return nullptr;
    return &static_cast<const TypedDecorator<T> *>(this)->decorator;
}

enum class FactoryResetOptions { all, none, registration, context, scope };

// The running process as context overrides see it. Built once, on first use,
// from the launch arguments and the environment.
struct MIVORA_EXPORT FactoryContext
{
    QStringList arguments;
    QMap<QString, QString> runtimeArguments;
    bool isPreview = false;
    bool isTest = false;
    bool isSimulator = false;
    bool isDebug = false;

    // The process-wide context. Change it only while no other thread resolves.
    static FactoryContext &current();
    // Stores `arg` under `key` in current().runtimeArguments. Takes the container lock.
    static void setArg(const QString &arg, const QString &key);
    // Removes `key` from current().runtimeArguments. Takes the container lock.
    static void removeArg(const QString &key);
};

// Where a context override applies.
class MIVORA_EXPORT FactoryContextType
{
public:
    enum class Kind { arg, args, preview, test, debug, simulator, device };

    static FactoryContextType arg(const QString &argument);
    static FactoryContextType args(const QStringList &arguments);
    static FactoryContextType preview();
    static FactoryContextType test();
    static FactoryContextType debug();
    static FactoryContextType simulator();
    static FactoryContextType device();

    Kind kind() const { return kind_; }
    const QStringList &arguments() const { return arguments_; }

    bool operator==(const FactoryContextType &other) const = default;

private:
    FactoryContextType(Kind kind, QStringList arguments);

    Kind kind_;
    QStringList arguments_;
};

// The stored options of one key. Kept immutable behind a shared pointer: a
// change stores a new copy, so a resolution's copy never changes under it.
struct MIVORA_EXPORT FactoryOptions
{
    using Overrides = QHash<QString, std::shared_ptr<const AnyFactory>>;

    std::shared_ptr<Scope> scope;
    std::optional<double> ttl;
    std::optional<Overrides> argumentContexts;
    std::optional<Overrides> contexts;
    std::shared_ptr<const AnyDecorator> decorator;
    bool once = false;

    // The override that applies to the running process, if any.
    std::shared_ptr<const AnyFactory> factoryForCurrentContext() const;
};

} // namespace mivora
