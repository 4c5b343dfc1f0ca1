#pragma once

#include "core/Export.h"
#include "ui/FloatingPointFormat.h"
#include "ui/UiEnums.h"
#include "ui/ValueBinding.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace mivora {

struct TextSliderConfigurationAccess;

// Everything a text slider style is given to draw one slider: the value and
// phase, the bounds, the step and the number format. Read-only: only a text
// slider (TextSlider) makes one, and only the standard field it presents
// (TextSliderLabel) writes the value and phase, through the slider's bindings.
// GUI thread only.
class MIVORA_EXPORT TextSliderConfiguration : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a text slider makes its own configuration")
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(mivora::Ui::TextSliderPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(double lowerBound READ lowerBound NOTIFY boundsChanged)
    Q_PROPERTY(double upperBound READ upperBound NOTIFY boundsChanged)
    Q_PROPERTY(double step READ step NOTIFY stepChanged)
    Q_PROPERTY(mivora::FloatingPointFormat format READ format NOTIFY formatChanged)

public:
    struct Bounds
    {
        double lower = 0;
        double upper = 1;
    };

    double value() const { return m_value.value(); }
    TextSliderPhase phase() const { return m_phase.value(); }
    double lowerBound() const { return m_bounds.lower; }
    double upperBound() const { return m_bounds.upper; }
    double step() const { return m_step; }
    FloatingPointFormat format() const { return m_format; }

signals:
    void valueChanged();
    void phaseChanged();
    void boundsChanged();
    void stepChanged();
    void formatChanged();

private:
    friend struct TextSliderConfigurationAccess;

    TextSliderConfiguration(ValueBinding<double> value, ValueBinding<TextSliderPhase> phase, Bounds bounds,
        double step, FloatingPointFormat format, QObject *parent);

    void refresh();

    ValueBinding<double> m_value;
    ValueBinding<TextSliderPhase> m_phase;
    Bounds m_bounds;
    double m_step;
    FloatingPointFormat m_format;
    double m_lastValue;
    TextSliderPhase m_lastPhase;
};

} // namespace mivora
