#pragma once

#include "core/Export.h"

#include <QString>

namespace mivora {

// The shortest decimal text that reads back as the same double, in positional
// form from 1e-4 up to 2^53 with ".0" kept for a whole number ("1.0",
// "0.666", "1700000000.0"), else with an exponent ("1e+16", "5e-05"); "nan",
// "inf" and "-inf" for the rest. Pure; any thread.
MIVORA_EXPORT QString roundTripText(double value);

} // namespace mivora
