/*
 * Supplies the swatch list of a colour picker bar and the comparisons that go with it, where
 * equal() first settles missing values through isPresent() and leaves two present colours to
 * same().
 */
#include "ui/ColorPickerBarColors.h"

#include "ui/SystemPalette.h"

namespace mivora {

QList<QColor> ColorPickerBarColors::standardColors()
{
    using Role = SystemPalette::Role;
    QList<QColor> colors;
    for (const Role role : {Role::black, Role::gray, Role::white, Role::red, Role::pink, Role::orange,
             Role::yellow, Role::indigo, Role::purple, Role::blue, Role::cyan, Role::teal, Role::mint,
             Role::green, Role::brown}) {
        colors.append(SystemPalette::colorOf(role, ColorScheme::light));
    }
    return colors;
}

QList<QColor> ColorPickerBarColors::colors(bool withClearColor)
{
    QList<QColor> list = standardColors();
    // Shifts the standard colours by one: black moves from index 0 to 1.
    if (withClearColor)
        list.prepend(QColor(Qt::transparent));
    return list;
}

bool ColorPickerBarColors::same(const QColor &a, const QColor &b)
{
    // Validity is compared first because an invalid QColor also reads as opaque black, and would
    // otherwise match the black swatch.
    return a.isValid() == b.isValid() && (!a.isValid() || a.rgba() == b.rgba());
}

bool ColorPickerBarColors::isPresent(const QVariant &color)
{
    return color.isValid() && !color.isNull() && color.value<QColor>().isValid();
}

bool ColorPickerBarColors::equal(const QVariant &a, const QVariant &b)
{
    const bool hasA = isPresent(a), hasB = isPresent(b);
    if (!hasA || !hasB)
        return hasA == hasB;
    return same(a.value<QColor>(), b.value<QColor>());
}

} // namespace mivora

#include "moc_ColorPickerBarColors.cpp"
