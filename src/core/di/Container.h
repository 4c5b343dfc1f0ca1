#pragma once

#include "core/Export.h"
#include "core/di/Factory.h"
#include "core/di/ManagedContainer.h"

namespace mivora {

// The library's dependency container. Every service is a member function
// returning a Factory whose key is the function's own name; calling the handle
// resolves the service under its scope. Container::shared() is the one
// container of the process; a host app may read, replace or reset any
// registration through it, from any thread.
class MIVORA_EXPORT Container : public ManagedContainer, public AutoRegistering
{
public:
    // Containers are owned by std::shared_ptr: use std::make_shared<Container>().
    Container();

    // Created on first use, thread-safely; lives for the process.
    static Container &shared();

    // Installs the library's preferred factories; runs before the container's first use.
    void autoRegister() override;
};

} // namespace mivora
