#include "theme/ChatTheme.h"

#include <QCoreApplication>

namespace mivora {

ChatTheme::ChatTheme()
{
    if (QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

std::shared_ptr<ChatTheme> ChatTheme::defaultTheme()
{
    static auto *theme = new std::shared_ptr<ChatTheme>(new ChatTheme);
    return *theme;
}

Factory<ChatTheme> keys::chatTheme(Container &container)
{
    return container.makeFactory<ChatTheme>(__func__, [] { return ChatTheme::defaultTheme(); }).singleton();
}

} // namespace mivora
