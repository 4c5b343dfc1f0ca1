#include "ui/TextSliderConfiguration.h"

#include "ui/TextSliderFieldController.h"

#include <QMetaProperty>

namespace mivora {

namespace {

QMetaProperty propertyOf(const QObject *object, const char *name)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    return index >= 0 ? meta->property(index) : QMetaProperty();
}

} // namespace

TextSliderConfiguration::TextSliderConfiguration(QObject *parent)
    : QObject(parent)
{ }

TextSliderConfiguration::TextSliderConfiguration(ValueBinding<double> value,
    ValueBinding<TextSliderPhase> phase, Bounds bounds, double step, FloatingPointFormat format,
    QObject *parent)
    : QObject(parent)
    , m_value(std::move(value))
    , m_phase(std::move(phase))
    , m_bounds(bounds)
    , m_step(step)
    , m_format(std::move(format))
{
    m_lastValue = this->value();
    m_lastPhase = this->phase();
}

double TextSliderConfiguration::value() const
{
    return m_value ? m_value->value() : 0.0;
}

TextSliderPhase TextSliderConfiguration::phase() const
{
    return m_phase ? m_phase->value() : TextSliderPhase::ended;
}

void TextSliderConfiguration::setSource(QObject *source)
{
    if (m_source == source)
        return;
    disconnect(m_valueWatch);
    disconnect(m_phaseWatch);
    m_source = source;
    m_value.reset();
    m_phase.reset();
    if (source) {
        const QPointer<QObject> guard(source);
        const QMetaProperty valueProperty = propertyOf(source, "value");
        const QMetaProperty phaseProperty = propertyOf(source, "phase");
        if (valueProperty.isValid()) {
            m_value.emplace(
                [guard, valueProperty] { return guard ? valueProperty.read(guard).toDouble() : 0.0; },
                [this, guard, valueProperty](const double &v) {
                    if (!guard)
                        return;
                    if (!m_integer) {
                        valueProperty.write(guard, v);
                    } else if (const std::optional<int> whole = textSlider::integerValue<int>(v)) {
                        valueProperty.write(guard, *whole);
                    }
                });
            if (valueProperty.hasNotifySignal())
                m_valueWatch = connect(source, valueProperty.notifySignal(), this,
                    metaObject()->method(metaObject()->indexOfMethod("refresh()")));
        }
        if (phaseProperty.isValid()) {
            m_phase.emplace(
                [guard, phaseProperty] {
                    return guard ? static_cast<TextSliderPhase>(phaseProperty.read(guard).toInt())
                                 : TextSliderPhase::ended;
                },
                [guard, phaseProperty](const TextSliderPhase &p) {
                    if (guard)
                        phaseProperty.write(guard, static_cast<int>(p));
                });
            if (phaseProperty.hasNotifySignal())
                m_phaseWatch = connect(source, phaseProperty.notifySignal(), this,
                    metaObject()->method(metaObject()->indexOfMethod("refresh()")));
        }
    }
    emit sourceChanged();
    refresh();
}

void TextSliderConfiguration::setLowerBound(double lower)
{
    if (m_bounds.lower == lower)
        return;
    m_bounds.lower = lower;
    emit boundsChanged();
}

void TextSliderConfiguration::setUpperBound(double upper)
{
    if (m_bounds.upper == upper)
        return;
    m_bounds.upper = upper;
    emit boundsChanged();
}

void TextSliderConfiguration::setStep(double step)
{
    if (m_step == step)
        return;
    m_step = step;
    emit stepChanged();
}

void TextSliderConfiguration::setFormat(const FloatingPointFormat &format)
{
    if (m_format == format)
        return;
    m_format = format;
    emit formatChanged();
}

void TextSliderConfiguration::setInteger(bool integer)
{
    if (m_integer == integer)
        return;
    m_integer = integer;
    emit integerChanged();
}

void TextSliderConfiguration::refresh()
{
    const double v = value();
    const TextSliderPhase p = phase();
    if (v != m_lastValue) {
        m_lastValue = v;
        emit valueChanged();
    }
    if (p != m_lastPhase) {
        m_lastPhase = p;
        emit phaseChanged();
    }
}

void TextSliderConfiguration::writeValue(double value)
{
    if (m_value)
        m_value->setValue(value);
    refresh();
    emit valueWritten();
}

void TextSliderConfiguration::writePhase(TextSliderPhase phase)
{
    if (m_phase)
        m_phase->setValue(phase);
    refresh();
}

} // namespace mivora

#include "moc_TextSliderConfiguration.cpp"
