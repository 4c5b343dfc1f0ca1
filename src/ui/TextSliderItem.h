#pragma once

#include "core/Export.h"
#include "ui/FloatingPointFormat.h"
#include "ui/TextSliderConfiguration.h"
#include "ui/UiEnums.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace mivora {

// The C++ base of TextSlider (use TextSlider): the slider's value, bounds,
// step, format and phase, and the read-only configuration it hands its style.
// The field the style shows writes the value (then `valueModified` is emitted)
// and the phase; with `integer` a written value drops its fraction (toward
// zero), saturates at the range of int, and one that is not a number is
// skipped. GUI thread only.
class MIVORA_EXPORT TextSliderItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(double from READ from WRITE setFrom NOTIFY fromChanged)
    Q_PROPERTY(double to READ to WRITE setTo NOTIFY toChanged)
    Q_PROPERTY(double step READ step WRITE setStep NOTIFY stepChanged)
    Q_PROPERTY(bool integer READ isInteger WRITE setInteger NOTIFY integerChanged)
    Q_PROPERTY(mivora::FloatingPointFormat format READ format WRITE setFormat NOTIFY formatChanged)
    // Where the interaction stands; driven by the field.
    Q_PROPERTY(mivora::Ui::TextSliderPhase phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(mivora::TextSliderConfiguration *configuration READ configuration CONSTANT)
    // The keyboard the field asks for: decimals below a step of 1, digits from 1 on.
    Q_PROPERTY(int inputMethodHints READ inputMethodHints NOTIFY stepChanged)

public:
    explicit TextSliderItem(QQuickItem *parent = nullptr);
    ~TextSliderItem() override;

    double value() const { return m_value; }
    void setValue(double value);
    double from() const { return m_from; }
    void setFrom(double from);
    double to() const { return m_to; }
    void setTo(double to);
    double step() const { return m_step; }
    void setStep(double step);
    bool isInteger() const { return m_integer; }
    void setInteger(bool integer);
    FloatingPointFormat format() const;
    void setFormat(const FloatingPointFormat &format);
    TextSliderPhase phase() const { return m_phase; }
    void setPhase(TextSliderPhase phase);
    TextSliderConfiguration *configuration() const { return m_configuration.get(); }
    int inputMethodHints() const;

signals:
    void valueChanged();
    void fromChanged();
    void toChanged();
    void stepChanged();
    void integerChanged();
    void formatChanged();
    void phaseChanged();
    // The field wrote the value (a drag or a typed number).
    void valueModified();

private:
    void updateBounds();
    void writeFromField(double value);

    double m_value = 0;
    double m_from = 0;
    double m_to = 1;
    double m_step = 0.1;
    bool m_integer = false;
    TextSliderPhase m_phase = TextSliderPhase::ended;
    std::unique_ptr<TextSliderConfiguration> m_configuration;
};

} // namespace mivora
