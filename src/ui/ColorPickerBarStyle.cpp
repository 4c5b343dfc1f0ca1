/*
 * Keeps the shared style in a function-local static; setting it replaces the whole value and emits
 * standardChanged even when equal.
 */
#include "ui/ColorPickerBarStyle.h"

namespace mivora {

ColorPickerBarStyle &ColorPickerBarStyle::standard()
{
    static ColorPickerBarStyle style;
    return style;
}

void ColorPickerBarStyles::setStandard(const ColorPickerBarStyle &style)
{
    ColorPickerBarStyle::standard() = style;
    emit standardChanged();
}

} // namespace mivora

#include "moc_ColorPickerBarStyle.cpp"
