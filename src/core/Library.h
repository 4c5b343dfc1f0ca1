#pragma once

#include "core/Export.h"

#include <QString>

namespace mivora {

// The library's version text, "major.minor.patch".
MIVORA_EXPORT QString libraryVersion();

} // namespace mivora
