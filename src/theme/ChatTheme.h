#pragma once

#include "core/Export.h"
#include "core/di/Container.h"

#include <QObject>

#include <memory>

namespace mivora {

// Placeholder until the theme subsystem lands: an empty colour theme object.
// It has no public constructor: the library's built-in theme is defaultTheme().
class MIVORA_EXPORT ChatTheme : public QObject
{
    Q_OBJECT

public:
    // The built-in theme: created once, on first use (any thread); the same object on every read.
    static std::shared_ptr<ChatTheme> defaultTheme();

private:
    ChatTheme();
};

namespace keys {
// The colour theme (singleton): the built-in one until the chat entry view
// registers the host's theme.
MIVORA_EXPORT Factory<ChatTheme> chatTheme(Container &container = Container::shared());
} // namespace keys

} // namespace mivora
