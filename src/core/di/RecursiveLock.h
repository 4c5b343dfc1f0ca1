#pragma once

#include "core/Export.h"

#include <mutex>

namespace mivora {

// A recursive mutex; the container's one lock is `globalRecursiveLock()`.
// Meets Lockable, so hold it through std::lock_guard / std::unique_lock.
class MIVORA_EXPORT RecursiveLock
{
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock &) = delete;
    RecursiveLock &operator=(const RecursiveLock &) = delete;

    void lock() { mutex_.lock(); }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// The one process-wide lock under which every registration, option change,
// cache change and resolution of every container runs. Created on first use
// (thread-safe) and never destroyed. Any thread may take it; it may nest.
MIVORA_EXPORT RecursiveLock &globalRecursiveLock();

} // namespace mivora
