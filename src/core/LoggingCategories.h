#pragma once

// Every Qt logging category of the library, in one place, with dotted names so
// that QT_LOGGING_RULES can switch them ("mivora.socketio.debug=true").
// These are developer diagnostics through Qt's message handler (stderr unless
// the host installs its own), never the in-app chat log.

#include "core/Export.h"

#include <QLoggingCategory>

namespace mivora {

MIVORA_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcSocketIO)
MIVORA_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcNetwork)
MIVORA_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcKeychain)
MIVORA_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcStorage)
MIVORA_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcCore)
// Misuse of navigation and presentation that changes nothing (a link outside a stack).
MIVORA_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcNavigation)
// One debug line per haptic the default haptics backend "plays" (it has no hardware).
MIVORA_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcHaptics)
// The texts the library prints (console::print), at info level: off unless a
// host turns them up ("mivora.console.info=true").
MIVORA_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcConsole)
// URLs the library refused to hand to the system.
MIVORA_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcUrlOpener)
// The camera's progress and failures (capture device, access, session set-up, captures).
MIVORA_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcCamera)
// Offscreen rendering of views into images.
MIVORA_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcImageRenderer)

} // namespace mivora
