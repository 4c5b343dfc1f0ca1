#pragma once

#include "core/Export.h"
#include "ui/UiEnums.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// The system's named colours, one shade for light and one for dark appearance,
// and the flat tints that stand for the translucent materials.
// In QML the singleton SystemPalette_ (QtQuick has a SystemPalette of its own):
//     color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, Environment.colorScheme)
// Any thread.
class MIVORA_EXPORT SystemPalette : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SystemPalette_)
    QML_SINGLETON

public:
    enum class Role {
        label, // also the primary colour
        secondaryLabel, // also the secondary colour
        tertiaryLabel,
        background,
        secondaryBackground,
        tertiaryBackground,
        groupedBackground,
        separator,
        fill,
        accent,
        red,
        green,
        orange,
        gray,
        yellow,
        pink,
        purple,
        indigo,
        blue,
        cyan,
        teal,
        mint,
        brown,
        black,
        white,
        secondaryGroupedBackground,
        opaqueSeparator,
        secondaryFill, // the secondary system fill
    };
    Q_ENUM(Role)

    using QObject::QObject;

    static QColor colorOf(Role role, ColorScheme scheme);
    static QColor materialTint(Material material, ColorScheme scheme);
    // The tint of a blur style by its platform raw value (0 extra light, 1
    // light, 2 dark, 3 extra dark, 4 regular, 5 prominent, 6 to 10 the system
    // materials from ultra thin to chrome, 11 to 15 the same always light,
    // 16 to 20 always dark; 18 is the dark system material). Other values:
    // the system material. Materials use the same table.
    static QColor blurStyleTint(int style, ColorScheme scheme);
    // The tint of `style` on which text in `content`, over `fill` drawn on the
    // tint, keeps a contrast of 4.5:1 whatever lies behind (black or white):
    // the style's own, else the same material of the other lightness (dark
    // for light, light for dark), each made as opaque as that needs; past
    // them, black or white. The platform's materials make the text on them
    // vibrant; our flat tints cannot, so the material gives way instead.
    // A transparent `content`: the style's own tint.
    static QColor legibleBlurStyleTint(
        int style, ColorScheme scheme, const QColor &content, const QColor &fill);
    static int blurStyleOf(Material material);
    // The scheme the application palette looks like: dark when its window
    // colour is darker than its text colour. GUI thread.
    static ColorScheme applicationScheme();
    // Sets the roles of `owner`'s Qt Quick palette (its "palette" property, as
    // items, windows and popups have) from this palette in `scheme`, so the
    // Qt Quick Controls inside (text fields, switches, ...) draw in the same
    // colours as the rest; resetControlsPalette() lets it follow its parent's
    // again. Objects without a palette are left alone. GUI thread.
    static void applyControlsPalette(QObject *owner, ColorScheme scheme);
    static void resetControlsPalette(QObject *owner);

    Q_INVOKABLE QColor color(mivora::SystemPalette::Role role, mivora::Ui::ColorScheme scheme) const
    {
        return colorOf(role, scheme);
    }
    Q_INVOKABLE QColor primary(mivora::Ui::ColorScheme scheme) const { return colorOf(Role::label, scheme); }
    Q_INVOKABLE QColor secondary(mivora::Ui::ColorScheme scheme) const
    {
        return colorOf(Role::secondaryLabel, scheme);
    }
    Q_INVOKABLE QColor material(mivora::Ui::Material material, mivora::Ui::ColorScheme scheme) const
    {
        return materialTint(material, scheme);
    }
    Q_INVOKABLE QColor blurStyle(int style, mivora::Ui::ColorScheme scheme) const
    {
        return blurStyleTint(style, scheme);
    }
    Q_INVOKABLE QColor legibleBlurStyle(
        int style, mivora::Ui::ColorScheme scheme, const QColor &content, const QColor &fill) const
    {
        return legibleBlurStyleTint(style, scheme, content, fill);
    }
    // applyControlsPalette, for screens whose Controls may be shown in a popup
    // (popups take their palette from the window, not from the item they
    // belong to): onSchemeChanged: SystemPalette_.applyControls(root, root.scheme)
    Q_INVOKABLE void applyControls(QObject *owner, mivora::Ui::ColorScheme scheme) const
    {
        applyControlsPalette(owner, scheme);
    }
};

} // namespace mivora
