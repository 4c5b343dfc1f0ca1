#pragma once

#include "core/Export.h"

#include <QLocale>
#include <QString>

namespace mivora::strings {

// Each word (a run of letters, marks and digits) with its first character in
// upper case and the rest in lower case, by the rules of `locale`:
// capitalized("служба ПОДДЕРЖКИ", ru) == "Служба Поддержки",
// capitalized("typing-finished", c) == "Typing-Finished". Pure; any thread.
MIVORA_EXPORT QString capitalized(const QString &text, const QLocale &locale);

} // namespace mivora::strings
