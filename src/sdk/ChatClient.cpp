#include "sdk/ChatClient.h"

namespace mivora {

ChatClient::ChatClient() = default;

} // namespace mivora
