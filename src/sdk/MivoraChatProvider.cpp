/*
 * Keeps the shared entry object in one slot guarded by a mutex; a reader gets its own shared_ptr
 * copy, so the object outlives a replacement while in use.
 */
#include "sdk/MivoraChatProvider.h"

#include <mutex>
#include <utility>

namespace mivora {

namespace {

std::mutex &providerLock()
{
    // Never deleted, like the slot below, so late calls at process exit still work.
    static auto *lock = new std::mutex;
    return *lock;
}

std::shared_ptr<MainMivoraChatSDK> &current()
{
    static auto *sdk = new std::shared_ptr<MainMivoraChatSDK>;
    return *sdk;
}

} // namespace

std::shared_ptr<MainMivoraChatSDK> MivoraChatProvider::defaultValue()
{
    std::lock_guard guard(providerLock());
    return current();
}

void MivoraChatProvider::setDefaultValue(std::shared_ptr<MainMivoraChatSDK> sdk)
{
    std::shared_ptr<MainMivoraChatSDK> earlier;
    {
        std::lock_guard guard(providerLock());
        earlier = std::exchange(current(), std::move(sdk));
    }
    // The earlier object is released here, outside the lock.
}

} // namespace mivora
