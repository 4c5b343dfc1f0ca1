#pragma once

#include "ui/TextSliderConfiguration.h"

#include <memory>

namespace mivora {

// What the library (the slider that owns a configuration, the field that
// writes through it) does to a text slider configuration; styles only read it.
struct MIVORA_EXPORT TextSliderConfigurationAccess
{
    static std::unique_ptr<TextSliderConfiguration> make(ValueBinding<double> value,
        ValueBinding<TextSliderPhase> phase, TextSliderConfiguration::Bounds bounds, double step,
        FloatingPointFormat format, QObject *parent = nullptr);

    static void setBounds(TextSliderConfiguration &configuration, TextSliderConfiguration::Bounds bounds);
    static void setStep(TextSliderConfiguration &configuration, double step);
    static void setFormat(TextSliderConfiguration &configuration, const FloatingPointFormat &format);
    // The owner of the bindings changed the value or phase: tell the readers.
    static void refresh(TextSliderConfiguration &configuration);

    // The standard field's writes.
    static void writeValue(TextSliderConfiguration &configuration, double value);
    static void writePhase(TextSliderConfiguration &configuration, TextSliderPhase phase);
};

} // namespace mivora
