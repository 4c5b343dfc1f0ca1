#pragma once

#include "core/Export.h"

#include <QString>

namespace mivora {

// A new random UUID as upper-case text with hyphens and no braces
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), the form of identifiers the client makes.
// Any thread.
MIVORA_EXPORT QString uuidString();

} // namespace mivora
