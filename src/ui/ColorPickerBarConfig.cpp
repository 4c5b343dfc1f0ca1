/*
 * Holds the one shared configuration in a function-local static, which the QML singleton reads as
 * a copy and replaces as a whole.
 */
#include "ui/ColorPickerBarConfig.h"

namespace mivora {

ColorPickerBarConfig &ColorPickerBarConfig::standard()
{
    static ColorPickerBarConfig config;
    return config;
}

void ColorPickerBarConfigs::setStandard(const ColorPickerBarConfig &config)
{
    // Assigns and notifies without comparing, so an equal value also emits standardChanged.
    ColorPickerBarConfig::standard() = config;
    emit standardChanged();
}

ColorPickerBarConfig ColorPickerBarConfigs::make(
    bool addOpacityToPicker, bool addResetButton, const QColor &resetButtonValue) const
{
    return {addOpacityToPicker, addResetButton, resetButtonValue};
}

} // namespace mivora

#include "moc_ColorPickerBarConfig.cpp"
