#include "sdk/ChatClient.h"
#include "sdk/MainMivoraChatSDK.h"
#include "sdk/MivoraChatProvider.h"

namespace mivora {

ChatClient::ChatClient() = default;

Factory<ChatClient> keys::chatClient(Container &container)
{
    return container
        .makeFactory<ChatClient>(__func__,
            [sdk = MivoraChatProvider::defaultValue()] {
                return sdk ? sdk->chatClient() : std::shared_ptr<ChatClient>();
            })
        .shared();
}

} // namespace mivora
