/*
 * Converts shadow radii to blur effect parameters and holds the presets. The three changeable
 * presets are function-local statics returned by reference, so an assignment through the QML
 * singleton also changes what later C++ reads see.
 */
#include "ui/ViewShadowStyle.h"

#include <algorithm>
#include <cmath>

namespace mivora {

QColor ViewShadowStyle::defaultColor()
{
    // Black is black in linear sRGB too.
    return QColor::fromRgbF(0, 0, 0, 0.33f);
}

qreal ViewShadowStyle::effectRadius() const
{
    // Radius 3 gives 9; radius 0.2 would give about -0.33 and is raised to 0.
    return radius <= 0 ? 0 : std::max<qreal>(0, radius * 10 / 3 - 1);
}

int ViewShadowStyle::effectSamples() const
{
    // Radius 3 gives 1 + 2 * 9 = 19; a fractional effect radius is rounded up first.
    return 1 + 2 * static_cast<int>(std::ceil(effectRadius()));
}

ViewShadowStyle ViewShadowStyle::none()
{
    // Transparent is a valid colour, so effectiveColor() keeps it, whereas the invalid QColor() of
    // the presets below selects the default.
    return {Qt::transparent, 0, 0, 0};
}

ViewShadowStyle &ViewShadowStyle::badge()
{
    static ViewShadowStyle style {QColor(), 1, 0, 1};
    return style;
}

ViewShadowStyle &ViewShadowStyle::elevated()
{
    static ViewShadowStyle style {QColor(), 3, 0, 2};
    return style;
}

ViewShadowStyle &ViewShadowStyle::sticker()
{
    static ViewShadowStyle style {QColor(), 0, 0, 1};
    return style;
}

void ViewShadowStyles::setBadge(const ViewShadowStyle &style)
{
    ViewShadowStyle::badge() = style;
    emit presetsChanged();
}

void ViewShadowStyles::setElevated(const ViewShadowStyle &style)
{
    ViewShadowStyle::elevated() = style;
    emit presetsChanged();
}

void ViewShadowStyles::setSticker(const ViewShadowStyle &style)
{
    ViewShadowStyle::sticker() = style;
    emit presetsChanged();
}

ViewShadowStyle ViewShadowStyles::make(const QColor &color, qreal radius, qreal x, qreal y) const
{
    return {color, radius, x, y};
}

} // namespace mivora

#include "moc_ViewShadowStyle.cpp"
