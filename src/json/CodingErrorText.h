#pragma once

#include "core/Export.h"
#include "json/CodingError.h"

#include <QString>

#include <exception>

namespace mivora {

// The debugging text of a decoding failure, for log lines: its kind, where it happened
// and its description, as `keyNotFound(msg.mid): No value associated with key "mid".`
// (the path ends with the missing key; an empty path is left out). Any thread.
MIVORA_EXPORT QString debugText(const DecodingError &error);
// The same for any caught error; other errors give their localised description.
MIVORA_EXPORT QString debugText(const std::exception_ptr &error);

} // namespace mivora
