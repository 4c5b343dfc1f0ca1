#pragma once

#include "core/Export.h"
#include "core/di/Factory.h"
#include "core/di/ManagedContainer.h"

namespace mivora {

// The library's dependency container. Container::shared() is the one
// container of the process; a host app may read, replace or reset any
// registration through it, from any thread.
//
// The container names no service itself: each subsystem declares the keys of
// the services it provides in its own header, as free functions in namespace
// mivora::keys that take the container (the shared one by default) and
// return a Factory whose key text is the function's own name:
//     namespace keys {
//     MIVORA_EXPORT Factory<ChatTheme> chatTheme(Container &container = Container::shared());
//     }
//     Factory<ChatTheme> keys::chatTheme(Container &container)
//     {
//         return container.makeFactory<ChatTheme>(__func__, [] { ... }).singleton();
//     }
// Calling the handle resolves the service; injected fields name the key:
//     Injected<ChatLogger> log{&keys::socket};
class MIVORA_EXPORT Container : public ManagedContainer, public AutoRegistering
{
public:
    // Containers are owned by std::shared_ptr: use std::make_shared<Container>().
    Container();

    // Created on first use, thread-safely; lives for the process.
    static Container &shared();

    // The program's own registrations (the composition root,
    // composition/Registrations.cpp); runs before the container's first use
    // (and once more when the logger service is built).
    void autoRegister() override;
};

} // namespace mivora
