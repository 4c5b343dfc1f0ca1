#include "ui/SystemPalette.h"

#include <QGuiApplication>
#include <QPalette>

namespace mivora {

namespace {

QColor rgba(int r, int g, int b, double a = 1.0)
{
    return QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f, static_cast<float>(a));
}

} // namespace

QColor SystemPalette::colorOf(Role role, ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::dark;
    switch (role) {
    case Role::label:
        return dark ? rgba(255, 255, 255) : rgba(0, 0, 0);
    case Role::secondaryLabel:
        return dark ? rgba(235, 235, 245, 0.6) : rgba(60, 60, 67, 0.6);
    case Role::tertiaryLabel:
        return dark ? rgba(235, 235, 245, 0.3) : rgba(60, 60, 67, 0.3);
    case Role::background:
        return dark ? rgba(0, 0, 0) : rgba(255, 255, 255);
    case Role::secondaryBackground:
        return dark ? rgba(28, 28, 30) : rgba(242, 242, 247);
    case Role::tertiaryBackground:
        return dark ? rgba(44, 44, 46) : rgba(255, 255, 255);
    case Role::groupedBackground:
        return dark ? rgba(0, 0, 0) : rgba(242, 242, 247);
    case Role::separator:
        return dark ? rgba(84, 84, 88, 0.6) : rgba(60, 60, 67, 0.29);
    case Role::fill:
        return dark ? rgba(120, 120, 128, 0.36) : rgba(120, 120, 128, 0.2);
    case Role::accent:
        return dark ? rgba(10, 132, 255) : rgba(0, 122, 255);
    case Role::red:
        return dark ? rgba(255, 69, 58) : rgba(255, 59, 48);
    case Role::green:
        return dark ? rgba(48, 209, 88) : rgba(52, 199, 89);
    case Role::orange:
        return dark ? rgba(255, 159, 10) : rgba(255, 149, 0);
    case Role::gray:
        return rgba(142, 142, 147);
    case Role::secondaryGroupedBackground:
        return dark ? rgba(28, 28, 30) : rgba(255, 255, 255);
    case Role::opaqueSeparator:
        return dark ? rgba(56, 56, 58) : rgba(198, 198, 200);
    }
    return {};
}

QColor SystemPalette::materialTint(Material material, ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::dark;
    switch (material) {
    case Material::ultraThin:
        return dark ? rgba(28, 28, 30, 0.55) : rgba(250, 250, 250, 0.55);
    case Material::thin:
        return dark ? rgba(28, 28, 30, 0.68) : rgba(250, 250, 250, 0.68);
    case Material::regular:
        return dark ? rgba(28, 28, 30, 0.8) : rgba(250, 250, 250, 0.8);
    case Material::thick:
        return dark ? rgba(28, 28, 30, 0.88) : rgba(250, 250, 250, 0.88);
    case Material::ultraThick:
        return dark ? rgba(28, 28, 30, 0.95) : rgba(250, 250, 250, 0.95);
    case Material::bar:
        return dark ? rgba(30, 30, 30, 0.92) : rgba(247, 247, 247, 0.92);
    }
    return {};
}

ColorScheme SystemPalette::applicationScheme()
{
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF()
        ? ColorScheme::dark
        : ColorScheme::light;
}

} // namespace mivora
