/*
 * Publishes a slider's value and phase, which live in the caller's bindings, together with the
 * bounds, step and format stored here. The bindings are read afresh on each access, so refresh
 * compares them with the last announced copies to decide which signals to emit. Changes come in
 * through TextSliderConfigurationAccess, a friend that reaches the private constructor and fields.
 */
#include "ui/TextSliderConfiguration.h"

#include "ui/TextSliderConfiguration_p.h"

namespace mivora {

TextSliderConfiguration::TextSliderConfiguration(ValueBinding<double> value,
    ValueBinding<TextSliderPhase> phase, Bounds bounds, double step, FloatingPointFormat format,
    QObject *parent)
    : QObject(parent)
    , m_value(std::move(value))
    , m_phase(std::move(phase))
    , m_bounds(bounds)
    , m_step(step)
    , m_format(std::move(format))
    , m_lastValue(m_value.value())
    , m_lastPhase(m_phase.value())
{ }

void TextSliderConfiguration::refresh()
{
    const double v = value();
    const TextSliderPhase p = phase();
    if (v != m_lastValue) {
        // Stored before the signal, so a slot that leads back into refresh does not announce the
        // same change again.
        m_lastValue = v;
        emit valueChanged();
    }
    if (p != m_lastPhase) {
        m_lastPhase = p;
        emit phaseChanged();
    }
}

std::unique_ptr<TextSliderConfiguration> TextSliderConfigurationAccess::make(ValueBinding<double> value,
    ValueBinding<TextSliderPhase> phase, TextSliderConfiguration::Bounds bounds, double step,
    FloatingPointFormat format, QObject *parent)
{
    // std::make_unique could not call the private constructor; this friend can.
    return std::unique_ptr<TextSliderConfiguration>(new TextSliderConfiguration(
        std::move(value), std::move(phase), bounds, step, std::move(format), parent));
}

void TextSliderConfigurationAccess::setBounds(
    TextSliderConfiguration &configuration, TextSliderConfiguration::Bounds bounds)
{
    // Both bounds share one signal, so a change of either announces both.
    if (configuration.m_bounds.lower == bounds.lower && configuration.m_bounds.upper == bounds.upper)
        return;
    configuration.m_bounds = bounds;
    emit configuration.boundsChanged();
}

void TextSliderConfigurationAccess::setStep(TextSliderConfiguration &configuration, double step)
{
    if (configuration.m_step == step)
        return;
    configuration.m_step = step;
    emit configuration.stepChanged();
}

void TextSliderConfigurationAccess::setFormat(
    TextSliderConfiguration &configuration, const FloatingPointFormat &format)
{
    if (configuration.m_format == format)
        return;
    configuration.m_format = format;
    emit configuration.formatChanged();
}

void TextSliderConfigurationAccess::refresh(TextSliderConfiguration &configuration)
{
    configuration.refresh();
}

void TextSliderConfigurationAccess::writeValue(TextSliderConfiguration &configuration, double value)
{
    configuration.m_value.setValue(value);
    // Reads the binding back after the write: readers hear of the value it now returns, and of
    // nothing if it kept the old one.
    configuration.refresh();
}

void TextSliderConfigurationAccess::writePhase(TextSliderConfiguration &configuration, TextSliderPhase phase)
{
    configuration.m_phase.setValue(phase);
    configuration.refresh();
}

} // namespace mivora

#include "moc_TextSliderConfiguration.cpp"
