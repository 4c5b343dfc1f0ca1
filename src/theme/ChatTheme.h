#pragma once

#include "core/Export.h"

#include <QObject>

#include <memory>

namespace mivora {

// The chat's colour theme, which every chat view draws with. Views take it
// from the container's chatTheme registration. It has no public constructor:
// the library's built-in theme is defaultTheme().
class MIVORA_EXPORT ChatTheme : public QObject
{
    Q_OBJECT

public:
    // The built-in theme: created once, on first use (any thread); the same object on every read.
    static std::shared_ptr<ChatTheme> defaultTheme();

private:
    ChatTheme();
};

} // namespace mivora
