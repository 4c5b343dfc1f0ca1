#pragma once

#include "core/Export.h"
#include "ui/FloatingPointFormat.h"
#include "ui/UiEnums.h"
#include "ui/ValueBinding.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace mivora {

// Everything a text slider style is given to draw one slider: the value and
// phase (read here; only the standard field, TextSliderLabel, writes them back
// through the bindings), the bounds, the step and the number format.
// Made in C++ from two bindings, or in QML with `source` set to an object that
// has the properties `value` (a number) and `phase` (a TextSliderPhase); the
// value and phase follow the source's change signals. With `integer` the
// source's value is a whole number: writes drop the fraction (toward zero),
// saturate at the range of int and skip what is not a number.
// GUI thread only.
class MIVORA_EXPORT TextSliderConfiguration : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(mivora::Ui::TextSliderPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QObject *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double lowerBound READ lowerBound WRITE setLowerBound NOTIFY boundsChanged)
    Q_PROPERTY(double upperBound READ upperBound WRITE setUpperBound NOTIFY boundsChanged)
    Q_PROPERTY(double step READ step WRITE setStep NOTIFY stepChanged)
    Q_PROPERTY(mivora::FloatingPointFormat format READ format WRITE setFormat NOTIFY formatChanged)
    Q_PROPERTY(bool integer READ isInteger WRITE setInteger NOTIFY integerChanged)

public:
    struct Bounds
    {
        double lower = 0;
        double upper = 1;
    };

    explicit TextSliderConfiguration(QObject *parent = nullptr);
    TextSliderConfiguration(ValueBinding<double> value, ValueBinding<TextSliderPhase> phase, Bounds bounds,
        double step, FloatingPointFormat format, QObject *parent = nullptr);

    double value() const;
    TextSliderPhase phase() const;
    double lowerBound() const { return m_bounds.lower; }
    double upperBound() const { return m_bounds.upper; }
    double step() const { return m_step; }
    FloatingPointFormat format() const { return m_format; }
    bool isInteger() const { return m_integer; }
    void setInteger(bool integer);

    QObject *source() const { return m_source; }
    void setSource(QObject *source);
    void setLowerBound(double lower);
    void setUpperBound(double upper);
    void setStep(double step);
    void setFormat(const FloatingPointFormat &format);

public slots:
    // The owner of the bindings changed the value or phase: tell the readers.
    void refresh();

public:
    // For the standard field only.
    Q_INVOKABLE void writeValue(double value);
    Q_INVOKABLE void writePhase(mivora::Ui::TextSliderPhase phase);

signals:
    void valueChanged();
    void phaseChanged();
    void sourceChanged();
    void boundsChanged();
    void stepChanged();
    void formatChanged();
    void integerChanged();
    // writeValue wrote a value (a drag or a typed number).
    void valueWritten();

private:
    std::optional<ValueBinding<double>> m_value;
    std::optional<ValueBinding<TextSliderPhase>> m_phase;
    QPointer<QObject> m_source;
    QMetaObject::Connection m_valueWatch;
    QMetaObject::Connection m_phaseWatch;
    Bounds m_bounds;
    double m_step = 0.1;
    bool m_integer = false;
    FloatingPointFormat m_format = FloatingPointFormat::standard();
    double m_lastValue = 0;
    TextSliderPhase m_lastPhase = TextSliderPhase::ended;
};

} // namespace mivora
