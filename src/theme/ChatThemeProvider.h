#pragma once

#include "core/Export.h"
#include "theme/ChatTheme.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace mivora {

// QML's road to the chat theme: the singleton ChatThemeProvider whose `theme` is the
// container's chatTheme. Bind to colours through it, e.g.
//   color: ChatThemeProvider.theme.generalColors.primaryColor
// and bindings follow ChatTheme::install. One object for the process and every engine;
// GUI thread only.
class MIVORA_EXPORT ChatThemeProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(mivora::ChatTheme *theme READ themeObject NOTIFY themeChanged)

public:
    static ChatThemeProvider *instance();
    static ChatThemeProvider *create(QQmlEngine *, QJSEngine *) { return instance(); }

    // The theme views draw with now (resolved from the container on first read).
    std::shared_ptr<ChatTheme> theme() const;

    // Resolves the container's chatTheme again; emits themeChanged when it changed.
    void reload();

    // `accent` when it stands out on `fill`; else `fallback`, the text colour of
    // that fill. For an accent drawn on a bubble of a theme whose primary colour
    // is that bubble's own (contrast ratio below 1.5). Any thread.
    Q_INVOKABLE QColor accentOn(const QColor &accent, const QColor &fill, const QColor &fallback) const;
    // The contrast ratio of two opaque colours as WCAG 2 defines it (1 to 21). Any thread.
    Q_INVOKABLE qreal contrast(const QColor &a, const QColor &b) const;
    // Black or white, whichever stands out more on `fill`: for marks the library
    // colours itself. Any thread.
    Q_INVOKABLE QColor readableOn(const QColor &fill) const;

signals:
    void themeChanged();

private:
    ChatThemeProvider() = default;
    ChatTheme *themeObject() const { return theme().get(); }

    mutable std::shared_ptr<ChatTheme> m_theme;
};

} // namespace mivora
