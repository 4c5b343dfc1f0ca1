#pragma once

#include "core/Export.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace mivora {

class ChatTheme;

// The chat's look of a navigation bar: titles in the theme's primary colour
// (monospaced 16, medium), large titles in that colour with the default font, the
// hairline in the input hint colour, the chrome material (blur style 15).
// applyBarAppearance() makes it the look of every bar of the process
// (NavigationBarAppearanceProxy); a screen may also hand it to the bars under
// it alone through Environment.navigationBarAppearance:
//     Environment.navigationBarAppearance: NavigationBarAppearances.of(ChatThemeProvider.theme)
// Value type `navigationBarAppearance`; any thread but applyBarAppearance()'s
// (GUI thread).
class MIVORA_EXPORT NavigationBarAppearance
{
    Q_GADGET
    QML_VALUE_TYPE(navigationBarAppearance)
    Q_PROPERTY(QColor titleColor MEMBER titleColor)
    Q_PROPERTY(QFont titleFont MEMBER titleFont)
    Q_PROPERTY(QColor largeTitleColor MEMBER largeTitleColor)
    Q_PROPERTY(QColor hairlineColor MEMBER hairlineColor)
    Q_PROPERTY(int blurStyle MEMBER blurStyle)

public:
    static NavigationBarAppearance of(const ChatTheme &theme);
    // The look of `theme` for every navigation bar of the process, from now on.
    static void applyBarAppearance(const ChatTheme &theme);

    QColor titleColor;
    QFont titleFont;
    QColor largeTitleColor;
    QColor hairlineColor;
    // A platform blur style by raw value: the light chrome material.
    int blurStyle = 15;

    bool operator==(const NavigationBarAppearance &) const = default;
};

// NavigationBarAppearance in QML.
class MIVORA_EXPORT NavigationBarAppearances : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // The appearance of `theme` (the built-in theme's for none).
    Q_INVOKABLE mivora::NavigationBarAppearance of(mivora::ChatTheme *theme) const;
    // NavigationBarAppearance::applyBarAppearance of `theme` (the built-in theme for none).
    Q_INVOKABLE void applyBarAppearance(mivora::ChatTheme *theme) const;
};

} // namespace mivora
