/*
 * Defines the interface's virtual destructor out of line, inside the library.
 */
#include "network/URLGenerator.h"

namespace mivora {

URLGenerator::~URLGenerator() = default;

} // namespace mivora
