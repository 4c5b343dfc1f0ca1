#include "sdk/MainMivoraChatSDK.h"

#include "sdk/ChatClient.h"
#include "sdk/MivoraChatProvider.h"
#include "theme/ChatTheme.h"

namespace mivora {

MainMivoraChatSDK::MainMivoraChatSDK(std::shared_ptr<ChatClient> chatClient, std::shared_ptr<ChatTheme> theme)
    : chatClient_(std::move(chatClient))
    , theme_(std::move(theme))
{
}

MainMivoraChatSDK::~MainMivoraChatSDK() = default;

std::shared_ptr<MainMivoraChatSDK> MainMivoraChatSDK::create(std::shared_ptr<ChatClient> chatClient,
                                                             std::shared_ptr<ChatTheme> theme)
{
    std::shared_ptr<MainMivoraChatSDK> sdk(new MainMivoraChatSDK(std::move(chatClient), std::move(theme)));
    MivoraChatProvider::setDefaultValue(sdk);
    return sdk;
}

} // namespace mivora
