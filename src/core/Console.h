#pragma once

// Diagnostic lines on the process's standard output (not the in-app logger),
// for the few helpers that print one. Internal to the library; any thread.

#include <QString>

namespace mivora::console {

// Writes `text` and a line feed.
void print(const QString &text);
// Writes `text` in its debug form: in double quotes, with quotes, backslashes
// and control characters escaped, then a line feed.
void debugPrint(const QString &text);

} // namespace mivora::console
