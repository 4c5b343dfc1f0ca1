#pragma once

#include "core/Export.h"
#include "core/di/FactoryKey.h"
#include "core/di/FactoryOptions.h"
#include "core/di/Scope.h"

#include <any>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace mivora {

// The registry of one container: factories registered at run time, per-key
// options and the instances of the cached (and shared) scope. The maps are
// created on first use and are touched only under globalRecursiveLock().
class MIVORA_EXPORT ContainerManager
{
public:
    using Registrations = std::unordered_map<FactoryKey, std::shared_ptr<const AnyFactory>>;
    using Options = std::unordered_map<FactoryKey, std::shared_ptr<const FactoryOptions>>;
    using Decorator = std::function<void(const std::any &)>;

    static constexpr std::size_t minimumCapacity = 256;

    ContainerManager();
    ~ContainerManager();
    ContainerManager(const ContainerManager &) = delete;
    ContainerManager &operator=(const ContainerManager &) = delete;

    // The scope of keys without a scope option of their own (none at first).
    std::shared_ptr<Scope> defaultScope() const;
    void setDefaultScope(std::shared_ptr<Scope> scope);

    // Called with every instance resolved through this container.
    Decorator decorator() const;
    void setDecorator(Decorator decorator);

    bool autoRegistrationCheckNeeded = true;
    bool autoRegistering = false;

    // The maps; the caller holds globalRecursiveLock().
    Registrations &registrations();
    Options &options();
    Scope::Cache &cache();
    std::size_t stackSize() const { return stack_ ? stack_->size() : 0; }

    // Stored options of a key, or null.
    std::shared_ptr<const FactoryOptions> optionsFor(const FactoryKey &key);

    // Reset of the whole container (never touches the singleton and graph caches).
    void reset(FactoryResetOptions options);
    // Drops this container's boxes of one scope; nothing for a singleton scope.
    void reset(const std::shared_ptr<Scope> &scope);
    // Saves / restores registrations, options, cached instances and the
    // auto-registration check. pop() on an empty stack does nothing.
    void push();
    void pop();

private:
    struct Snapshot
    {
        Registrations registrations;
        Options options;
        Scope::Cache::Map cache;
        bool autoRegistrationCheckNeeded;
    };

    std::shared_ptr<Scope> defaultScope_;
    Decorator decorator_;
    std::unique_ptr<Registrations> registrations_;
    std::unique_ptr<Options> options_;
    std::unique_ptr<Scope::Cache> cache_;
    std::unique_ptr<std::vector<Snapshot>> stack_;
};

} // namespace mivora
