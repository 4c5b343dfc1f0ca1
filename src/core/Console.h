#pragma once

// Diagnostic lines of the few helpers that print one (not the in-app logger):
// info messages of the "mivora.console" logging category. They are off by
// default; a host turns them on with QT_LOGGING_RULES="mivora.console.info=true"
// and may redirect them with its own message handler. Internal to the library;
// any thread.

#include "core/Export.h"

#include <QString>

namespace mivora::console {

// Whether printed lines go anywhere (the category is enabled): texts that cost work to
// build are built only then.
MIVORA_EXPORT bool isEnabled();
// Writes `text` as one line.
MIVORA_EXPORT void print(const QString &text);
// Writes `text` in its debug form: in double quotes, with quotes, backslashes
// and control characters escaped.
MIVORA_EXPORT void debugPrint(const QString &text);

} // namespace mivora::console
