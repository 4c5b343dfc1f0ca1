#pragma once

#include "core/Export.h"
#include "core/di/FactoryKey.h"
#include "core/di/Product.h"
#include "core/di/ScopeClock.h"

#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>

namespace mivora {

// A kept instance in a scope cache. `timestamp` is in ScopeClock seconds.
class MIVORA_EXPORT AnyBox
{
public:
    enum class Kind { Strong, Weak };

    AnyBox(Kind kind, std::type_index type, QUuid scopeID, double timestamp);
    virtual ~AnyBox();
    virtual std::unique_ptr<AnyBox> clone() const = 0;

    Kind kind() const { return kind_; }
    // The type of the instance held (for a weak box: the `std::shared_ptr<U>` type).
    std::type_index type() const { return type_; }
    QUuid scopeID() const { return scopeID_; }

    double timestamp;

private:
    Kind kind_;
    std::type_index type_;
    QUuid scopeID_;
};

// Owns its instance.
template <class T>
class StrongBox final : public AnyBox
{
public:
    StrongBox(QUuid scopeID, double timestamp, T boxed)
        : AnyBox(Kind::Strong, typeid(T), scopeID, timestamp)
        , boxed(std::move(boxed))
    {
    }
    std::unique_ptr<AnyBox> clone() const override { return std::make_unique<StrongBox<T>>(*this); }

    const T boxed;
};

// Holds an object weakly: reads as null once every owner has released it.
class MIVORA_EXPORT WeakBox final : public AnyBox
{
public:
    WeakBox(std::type_index pointerType, QUuid scopeID, double timestamp, std::weak_ptr<void> boxed);
    std::unique_ptr<AnyBox> clone() const override;

    const std::weak_ptr<void> boxed;
};

class MIVORA_EXPORT Scope
{
public:
    enum class Kind { Cached, Shared, Singleton, Graph, Unique };

    // Boxes by FactoryKey. Every operation runs under globalRecursiveLock().
    class MIVORA_EXPORT Cache
    {
    public:
        using Map = std::unordered_map<FactoryKey, std::unique_ptr<AnyBox>>;

        explicit Cache(std::size_t minimumCapacity);

        AnyBox *entry(const FactoryKey &key) const;
        void setEntry(std::unique_ptr<AnyBox> box, const FactoryKey &key);
        void removeEntry(const FactoryKey &key);
        // Empties the map, keeping its capacity.
        void removeAll();
        // Keeps only the boxes of other scopes.
        void removeAll(QUuid scopeID);
        std::size_t size() const { return map_.size(); }

        // A deep copy of the boxes, and its restoration (push/pop).
        Map snapshot() const;
        void restore(Map map);

    private:
        Map map_;
    };

    class Cached;
    class Shared;
    class Singleton;
    class Graph;
    class Unique;

    virtual ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

    // The five process-wide scopes that registrations name.
    static const std::shared_ptr<Cached> &cached();
    static const std::shared_ptr<Shared> &shared();
    static const std::shared_ptr<Singleton> &singleton();
    static const std::shared_ptr<Graph> &graph();
    static const std::shared_ptr<Unique> &unique();

    QUuid scopeID() const { return scopeID_; }
    Kind kind() const { return kind_; }

    // The cache a scope keeps for itself instead of the container's (only the
    // singleton scope: registering or resetting a key drops its entry there).
    Cache *internalCache() const { return kind_ == Kind::Singleton ? ownCache_.get() : nullptr; }

    // The cache step of a resolution: a kept instance or the factory's new one.
    // Called under globalRecursiveLock().
    template <class T>
    T resolve(Cache &containerCache, const FactoryKey &key, std::optional<double> ttl,
              const std::function<T()> &factory);

    template <class T>
    std::optional<T> unbox(const AnyBox *box) const;

    template <class T>
    std::unique_ptr<AnyBox> box(const T &instance) const;

protected:
    explicit Scope(Kind kind);

    // Empties the scope's own cache (singleton, graph); caller holds the lock.
    void clearOwnCache();

private:
    Kind kind_;
    QUuid scopeID_;
    std::unique_ptr<Cache> ownCache_;
};

// Instances kept strongly in the container's cache.
class MIVORA_EXPORT Scope::Cached : public Scope
{
public:
    Cached();
};

// Objects kept weakly in the container's cache, as long as somebody else holds them.
class MIVORA_EXPORT Scope::Shared : public Scope
{
public:
    Shared();
};

// One instance for the process, in the scope's own cache (shared by all containers).
class MIVORA_EXPORT Scope::Singleton : public Scope
{
public:
    Singleton();
    // Drops every kept singleton. Takes globalRecursiveLock().
    void reset();
};

// One instance per outermost resolution, in the scope's own cache.
class MIVORA_EXPORT Scope::Graph : public Scope
{
public:
    Graph();

private:
    friend class ResolutionDepthGuard;
};

// A new instance on every resolution.
class MIVORA_EXPORT Scope::Unique : public Scope
{
public:
    Unique();
};

// Counts resolutions in progress (under the lock); when the outermost one ends,
// the graph scope's cache is emptied. Held for the scope step of a resolution,
// so a factory that throws leaves the count right.
class MIVORA_EXPORT ResolutionDepthGuard
{
public:
    ResolutionDepthGuard();
    ~ResolutionDepthGuard();
    ResolutionDepthGuard(const ResolutionDepthGuard &) = delete;
    ResolutionDepthGuard &operator=(const ResolutionDepthGuard &) = delete;

    static int depth();
};

template <class T>
T Scope::resolve(Cache &containerCache, const FactoryKey &key, std::optional<double> ttl,
                 const std::function<T()> &factory)
{
    if (kind_ == Kind::Unique)
        return factory();
    Cache &cache = ownCache_ ? *ownCache_ : containerCache;
    if (AnyBox *found = cache.entry(key)) {
        if (std::optional<T> instance = unbox<T>(found)) {
            if (!ttl)
                return std::move(*instance);
            const double now = ScopeClock::now();
            // The time-to-live slides: each hit counts from now.
            if (now < found->timestamp + *ttl) {
                found->timestamp = now;
                return std::move(*instance);
            }
        }
    }
    T instance = factory();
    if (std::unique_ptr<AnyBox> made = box<T>(instance))
        cache.setEntry(std::move(made), key);
    return instance;
}

template <class T>
std::optional<T> Scope::unbox(const AnyBox *box) const
{
    if (!box)
        return std::nullopt;
    if (kind_ != Kind::Shared) {
        if (box->kind() != AnyBox::Kind::Strong || box->type() != std::type_index(typeid(T)))
            return std::nullopt;
        return static_cast<const StrongBox<T> *>(box)->boxed;
    }
    if (box->kind() != AnyBox::Kind::Weak)
        return std::nullopt;
    if constexpr (detail::IsSharedPtr<T>::value) {
        if (box->type() != std::type_index(typeid(T)))
            return std::nullopt;
        using U = typename detail::IsSharedPtr<T>::Pointee;
        if (auto object = std::static_pointer_cast<U>(static_cast<const WeakBox *>(box)->boxed.lock()))
            return object;
        return std::nullopt;
    } else if constexpr (detail::IsOptional<T>::value) {
        using W = typename detail::IsOptional<T>::Wrapped;
        if constexpr (detail::IsSharedPtr<W>::value) {
            if (std::optional<W> object = unbox<W>(box))
                return T(std::move(*object));
        }
        return std::nullopt;
    } else {
        return std::nullopt;
    }
}

template <class T>
std::unique_ptr<AnyBox> Scope::box(const T &instance) const
{
    if (detail::isAbsent(instance))
        return nullptr;
    if (kind_ != Kind::Shared)
        return std::make_unique<StrongBox<T>>(scopeID_, ScopeClock::now(), instance);
    // The shared scope keeps objects only, and only weakly.
    if constexpr (detail::IsSharedPtr<T>::value) {
        return std::make_unique<WeakBox>(typeid(T), scopeID_, ScopeClock::now(),
                                         std::weak_ptr<void>(std::shared_ptr<void>(instance)));
    } else if constexpr (detail::IsOptional<T>::value) {
        return box(*instance);
    } else {
        return nullptr;
    }
}

} // namespace mivora
