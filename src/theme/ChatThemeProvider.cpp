#include "theme/ChatThemeProvider.h"

#include "core/di/Container.h"

#include <QQmlEngine>

namespace mivora {

ChatThemeProvider *ChatThemeProvider::instance()
{
    static auto *provider = [] {
        auto *object = new ChatThemeProvider;
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        return object;
    }();
    return provider;
}

std::shared_ptr<ChatTheme> ChatThemeProvider::theme() const
{
    if (!m_theme)
        m_theme = keys::chatTheme()();
    return m_theme;
}

void ChatThemeProvider::reload()
{
    std::shared_ptr<ChatTheme> theme = keys::chatTheme()();
    if (theme == m_theme)
        return;
    // The old theme stays alive until every binding has moved to the new one.
    std::shared_ptr<ChatTheme> old = std::exchange(m_theme, std::move(theme));
    emit themeChanged();
}

} // namespace mivora

#include "moc_ChatThemeProvider.cpp"
