/*
 * Defines the library's logging categories. Each has QtWarningMsg as its default threshold, so
 * debug and info messages are dropped until a filter rule enables them, while warnings and worse
 * get through.
 */
#include "core/LoggingCategories.h"

namespace mivora {

Q_LOGGING_CATEGORY(lcSocketIO, "mivora.socketio", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetwork, "mivora.network", QtWarningMsg)
Q_LOGGING_CATEGORY(lcKeychain, "mivora.keychain", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStorage, "mivora.storage", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCore, "mivora.core", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNavigation, "mivora.navigation", QtWarningMsg)
Q_LOGGING_CATEGORY(lcHaptics, "mivora.haptics", QtWarningMsg)
Q_LOGGING_CATEGORY(lcConsole, "mivora.console", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUrlOpener, "mivora.urlopener", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCamera, "mivora.camera", QtWarningMsg)
Q_LOGGING_CATEGORY(lcImageRenderer, "mivora.imagerenderer", QtWarningMsg)

} // namespace mivora
