#include "core/di/Container.h"

namespace mivora {

Container::Container() = default;

Container &Container::shared()
{
    // Leaked on purpose: resolutions may still run while static objects are destroyed.
    // The owner stays reachable, so leak checkers do not count it.
    static auto *owner = new std::shared_ptr<Container>(std::make_shared<Container>());
    return **owner;
}

} // namespace mivora
