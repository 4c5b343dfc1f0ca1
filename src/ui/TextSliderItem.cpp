/*
 * Holds a slider's value, bounds, step and phase, and passes changes on to the configuration its
 * style reads. The field's writes return through the two bindings made in the constructor and end
 * in the same setters that QML uses. A setter ignores an equal value; otherwise it stores the new
 * one, emits its signal and updates the configuration. The format is the exception: it lives in
 * the configuration alone.
 */
#include "ui/TextSliderItem.h"

#include "ui/TextSliderConfiguration_p.h"
#include "ui/TextSliderFieldController.h"

#include <cmath>

namespace mivora {

// The configuration is declared last in the class, so the bounds and step passed here already hold
// their defaults.
TextSliderItem::TextSliderItem(QQuickItem *parent)
    : QQuickItem(parent)
    , m_configuration(TextSliderConfigurationAccess::make(
          ValueBinding<double>([this] { return m_value; }, [this](const double &v) { writeFromField(v); }),
          ValueBinding<TextSliderPhase>(
              [this] { return m_phase; }, [this](const TextSliderPhase &p) { setPhase(p); }),
          {m_from, m_to}, m_step, FloatingPointFormat::standard(), this))
{ }

TextSliderItem::~TextSliderItem() = default;

void TextSliderItem::writeFromField(double value)
{
    if (m_integer) {
        const std::optional<int> whole = textSlider::integerValue<int>(value);
        if (!whole)
            return;
        value = *whole;
    }
    setValue(value);
    // Emitted even when the stored value stays equal: in integer mode a move from 2.3 to 2.8
    // writes 2 twice.
    emit valueModified();
}

void TextSliderItem::setValue(double value)
{
    if (m_value == value)
        return;
    m_value = value;
    emit valueChanged();
    TextSliderConfigurationAccess::refresh(*m_configuration);
}

void TextSliderItem::setPhase(TextSliderPhase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
    TextSliderConfigurationAccess::refresh(*m_configuration);
}

void TextSliderItem::setFrom(double from)
{
    if (m_from == from)
        return;
    m_from = from;
    emit fromChanged();
    updateBounds();
}

void TextSliderItem::setTo(double to)
{
    if (m_to == to)
        return;
    m_to = to;
    emit toChanged();
    updateBounds();
}

void TextSliderItem::setInteger(bool integer)
{
    if (m_integer == integer)
        return;
    m_integer = integer;
    emit integerChanged();
    updateBounds();
}

void TextSliderItem::updateBounds()
{
    // Truncation goes toward zero, so -1.5 to 2.5 becomes -1 to 2; the members keep their
    // fractions, which come back when integer mode ends.
    TextSliderConfigurationAccess::setBounds(*m_configuration,
        m_integer ? TextSliderConfiguration::Bounds {std::trunc(m_from), std::trunc(m_to)}
                  : TextSliderConfiguration::Bounds {m_from, m_to});
}

void TextSliderItem::setStep(double step)
{
    if (m_step == step)
        return;
    m_step = step;
    TextSliderConfigurationAccess::setStep(*m_configuration, step);
    emit stepChanged();
}

FloatingPointFormat TextSliderItem::format() const
{
    return m_configuration->format();
}

void TextSliderItem::setFormat(const FloatingPointFormat &format)
{
    if (m_configuration->format() == format)
        return;
    TextSliderConfigurationAccess::setFormat(*m_configuration, format);
    emit formatChanged();
}

int TextSliderItem::inputMethodHints() const
{
    return static_cast<int>(textSlider::inputMethodHints(m_step));
}

} // namespace mivora

#include "moc_TextSliderItem.cpp"
