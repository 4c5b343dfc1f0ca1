#include "core/di/Container.h"

namespace mivora {

void Container::autoRegister()
{
}

} // namespace mivora
