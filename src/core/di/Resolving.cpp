/*
 * Cross-casts to the sibling ManagedContainer base, throwing std::bad_cast without one.
 */
#include "core/di/Resolving.h"

namespace mivora {

Resolving::~Resolving() = default;

ManagedContainer &Resolving::resolvingContainer()
{
    return dynamic_cast<ManagedContainer &>(*this);
}

} // namespace mivora
