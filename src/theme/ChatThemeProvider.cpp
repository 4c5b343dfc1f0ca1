/*
 * Gives QML one process-wide object that caches the container's chatTheme on first read and weighs
 * colours by contrast. reload() swaps the cached theme before it signals, so bindings that read
 * again get the new one. The colour methods use no member.
 */
#include "theme/ChatThemeProvider.h"

#include "core/di/Container.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace mivora {

ChatThemeProvider *ChatThemeProvider::instance()
{
    static auto *provider = [] {
        auto *object = new ChatThemeProvider;
        // Without this an engine would own the object create() returns and delete it on shutdown,
        // while other engines still use it.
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
    // Compares pointers: a container that returns the same object causes no signal, even if its
    // colours changed.
    if (theme == m_theme)
        return;
    // The old theme stays alive until every binding has moved to the new one.
    std::shared_ptr<ChatTheme> old = std::exchange(m_theme, std::move(theme));
    emit themeChanged();
}

QColor ChatThemeProvider::accentOn(const QColor &accent, const QColor &fill, const QColor &fallback) const
{
    // Identical colours have ratio 1, so an accent equal to its fill gives way to the fallback.
    return contrast(accent, fill) < 1.5 ? fallback : accent;
}

qreal ChatThemeProvider::contrast(const QColor &a, const QColor &b) const
{
    // Relative luminance as WCAG 2 defines it.
    const auto luminance = [](const QColor &color) {
        const auto linear = [](float channel) {
            return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
        };
        const QColor rgb = color.toRgb();
        return 0.2126f * linear(rgb.redF()) + 0.7152f * linear(rgb.greenF()) + 0.0722f * linear(rgb.blueF());
    };
    const float x = luminance(a);
    const float y = luminance(b);
    return (std::max(x, y) + 0.05f) / (std::min(x, y) + 0.05f);
}

QColor ChatThemeProvider::readableOn(const QColor &fill) const
{
    const QColor black(Qt::black), white(Qt::white);
    // Ties go to black. The ratios meet at a fill luminance of about 0.18, so even fairly dark
    // mid-tones get black.
    return contrast(black, fill) >= contrast(white, fill) ? black : white;
}

} // namespace mivora

#include "moc_ChatThemeProvider.cpp"
