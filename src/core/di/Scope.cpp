/*
 * Implements the boxes, caches and process-wide scopes behind a resolution, and the depth count
 * that ends a graph. Singleton and graph scopes own a cache, while cached and shared ones use the
 * container's. A box carries its scope's ID, so one scope's entries can be removed from a map that
 * holds several. Cache methods and the depth guard take no lock themselves: their callers must
 * hold the global one.
 */
#include "core/di/Scope.h"

#include "core/di/RecursiveLock.h"

#include <mutex>

namespace mivora {

namespace {

constexpr std::size_t ownCacheCapacity = 1024;

int resolutionDepth = 0; // guarded by globalRecursiveLock()

template <class S>
const std::shared_ptr<S> &processScope()
{
    // Leaked: the five scopes live for the rest of the process.
    static auto *scope = new std::shared_ptr<S>(std::make_shared<S>());
    return *scope;
}

} // namespace

AnyBox::AnyBox(Kind kind, std::type_index type, QUuid scopeID, double timestamp)
    : timestamp(timestamp)
    , kind_(kind)
    , type_(type)
    , scopeID_(scopeID)
{
}

AnyBox::~AnyBox() = default;

WeakBox::WeakBox(std::type_index pointerType, QUuid scopeID, double timestamp, std::weak_ptr<void> boxed)
    : AnyBox(Kind::Weak, pointerType, scopeID, timestamp)
    , boxed(std::move(boxed))
{
}

std::unique_ptr<AnyBox> WeakBox::clone() const
{
    return std::make_unique<WeakBox>(*this);
}

Scope::Cache::Cache(std::size_t minimumCapacity)
{
    map_.reserve(minimumCapacity);
}

AnyBox *Scope::Cache::entry(const FactoryKey &key) const
{
    const auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second.get();
}

void Scope::Cache::setEntry(std::unique_ptr<AnyBox> box, const FactoryKey &key)
{
    // Destroys any box held before under the same key.
    map_.insert_or_assign(key, std::move(box));
}

void Scope::Cache::removeEntry(const FactoryKey &key)
{
    map_.erase(key);
}

void Scope::Cache::removeAll()
{
    map_.clear();
}

void Scope::Cache::removeAll(QUuid scopeID)
{
    std::erase_if(map_, [&](const auto &entry) { return entry.second->scopeID() == scopeID; });
}

Scope::Cache::Map Scope::Cache::snapshot() const
{
    Map copy;
    // Reserving by bucket count, not by size, keeps the reserved capacity when the copy later
    // replaces the map in restore.
    copy.reserve(map_.bucket_count());
    for (const auto &[key, box] : map_)
        copy.emplace(key, box->clone());
    return copy;
}

void Scope::Cache::restore(Map map)
{
    map_ = std::move(map);
}

Scope::Scope(Kind kind)
    : kind_(kind)
    , scopeID_(QUuid::createUuid())
{
    // For Cached and Shared the null ownCache_ sends resolve to the container's cache; Unique
    // returns before it needs one.
    if (kind == Kind::Singleton || kind == Kind::Graph)
        ownCache_ = std::make_unique<Cache>(ownCacheCapacity);
}

Scope::~Scope() = default;

void Scope::clearOwnCache()
{
    if (ownCache_)
        ownCache_->removeAll();
}

const std::shared_ptr<Scope::Cached> &Scope::cached()
{
    return processScope<Cached>();
}

const std::shared_ptr<Scope::Shared> &Scope::shared()
{
    return processScope<Shared>();
}

const std::shared_ptr<Scope::Singleton> &Scope::singleton()
{
    return processScope<Singleton>();
}

const std::shared_ptr<Scope::Graph> &Scope::graph()
{
    return processScope<Graph>();
}

const std::shared_ptr<Scope::Unique> &Scope::unique()
{
    return processScope<Unique>();
}

Scope::Cached::Cached()
    : Scope(Kind::Cached)
{
}

Scope::Shared::Shared()
    : Scope(Kind::Shared)
{
}

Scope::Singleton::Singleton()
    : Scope(Kind::Singleton)
{
}

void Scope::Singleton::reset()
{
    std::lock_guard guard(globalRecursiveLock());
    clearOwnCache();
}

Scope::Graph::Graph()
    : Scope(Kind::Graph)
{
}

Scope::Unique::Unique()
    : Scope(Kind::Unique)
{
}

ResolutionDepthGuard::ResolutionDepthGuard()
{
    ++resolutionDepth;
}

ResolutionDepthGuard::~ResolutionDepthGuard()
{
    // With one resolution nested in another the depth runs 1, 2, 1, 0. Only the drop to 0 clears
    // the cache, so nested resolutions share their graph instances.
    if (--resolutionDepth == 0) {
        Scope::Graph &graph = *Scope::graph();
        graph.clearOwnCache();
    }
}

int ResolutionDepthGuard::depth()
{
    // Callers may be outside a resolution; inside one, the recursive lock simply nests.
    std::lock_guard guard(globalRecursiveLock());
    return resolutionDepth;
}

} // namespace mivora
