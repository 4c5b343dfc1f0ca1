/*
 * Defines the client interface's virtual destructor once, out of line.
 */
#include "network/NetworkClient.h"

namespace mivora {

NetworkClient::~NetworkClient() = default;

} // namespace mivora
