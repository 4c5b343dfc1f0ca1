#include "core/di/Container.h"

namespace mivora {

Container::Container() = default;

Container &Container::shared()
{
    // Leaked on purpose: resolutions may still run while static objects are destroyed.
    static Container *container = [] {
        auto *owner = new std::shared_ptr<Container>(std::make_shared<Container>());
        return owner->get();
    }();
    return *container;
}

} // namespace mivora
