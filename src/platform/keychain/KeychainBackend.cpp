/*
 * Holds the process-wide backend, built on the first call of shared() and replaceable through
 * setShared(). Callers get their own shared_ptr, so a replaced backend lives on while someone
 * still holds it.
 */
#include "platform/keychain/KeychainBackend.h"

#include "platform/keychain/CachingKeychainBackend.h"
#include "platform/keychain/LibsecretKeychainBackend.h"

#include <mutex>

namespace mivora {
namespace {

std::mutex sharedMutex;
std::shared_ptr<KeychainBackend> &sharedBackend()
{
    static std::shared_ptr<KeychainBackend> backend;
    return backend;
}

} // namespace

KeychainBackend::~KeychainBackend() = default;

std::shared_ptr<KeychainBackend> KeychainBackend::shared()
{
    std::lock_guard lock(sharedMutex);
    auto &backend = sharedBackend();
    if (!backend)
        backend = std::make_shared<CachingKeychainBackend>(std::make_shared<LibsecretKeychainBackend>());
    return backend;
}

void KeychainBackend::setShared(std::shared_ptr<KeychainBackend> backend)
{
    std::lock_guard lock(sharedMutex);
    // After a null pointer is set, the next shared() builds the default again.
    sharedBackend() = std::move(backend);
}

} // namespace mivora
