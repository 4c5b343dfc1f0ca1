#include "core/di/RecursiveLock.h"

namespace mivora {

RecursiveLock &globalRecursiveLock()
{
    // Leaked on purpose: resolutions may still run while static objects are destroyed.
    static RecursiveLock *lock = new RecursiveLock;
    return *lock;
}

} // namespace mivora
