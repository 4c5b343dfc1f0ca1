#pragma once

#include "core/Export.h"

#include <QColor>
#include <QString>

#include <optional>

namespace mivora {

// The seven levels of a log event, by raw value.
enum class LogLevel { success = 0, info = 1, warning = 2, error = 3, fatal = 4, debug = 5, trace = 6 };

// The level of a raw value; nothing outside 0 to 6.
MIVORA_EXPORT std::optional<LogLevel> logLevelFromRawValue(int rawValue);
// The display name ("Success", "Info", ...).
MIVORA_EXPORT QString logLevelDescription(LogLevel level);
// The level's colour (trace is transparent).
MIVORA_EXPORT QColor logLevelColor(LogLevel level);
// The level's symbol name; also the level mark of the text export.
MIVORA_EXPORT QString logLevelEmoji(LogLevel level);
// A one-character text from the supplementary private use area.
MIVORA_EXPORT QString logLevelSymbol(LogLevel level);

} // namespace mivora
