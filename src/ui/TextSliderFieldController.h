#pragma once

#include "core/Export.h"
#include "ui/TextSliderConfiguration.h"
#include "ui/UiEnums.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace mivora {

// The arithmetic of the text slider. Any thread.
namespace textSlider {

// A drag of this many points covers the whole range of the bounds.
inline constexpr double dragSpan = 320.0;

// The axis a drag locks to at its first tracked change: vertical when it has
// moved at least as far up or down as sideways.
MIVORA_EXPORT Qt::Orientation lockedAxis(QPointF start, QPointF current);

// The value a drag gives: the fraction of the range at the drag's start plus
// the distance moved right (horizontal axis) or up (vertical axis) over the
// drag span, clamped into the bounds (a result that is not a number becomes
// the upper bound), then snapped to `step` above the lower bound (halves
// away from zero) when `step` is positive. A snapped value past the upper
// bound becomes the largest step within the bounds.
MIVORA_EXPORT double dragValue(QPointF start, QPointF current, Qt::Orientation axis, double startFraction,
    TextSliderConfiguration::Bounds bounds, double step);

// Where `value` lies in the bounds: 0 at the lower bound, 1 at the upper.
MIVORA_EXPORT double fraction(double value, TextSliderConfiguration::Bounds bounds);

// What a commit writes: nothing when `value` already equals `adjusted`, else
// `adjusted` clamped into the bounds.
MIVORA_EXPORT std::optional<double> commitValue(
    double adjusted, double value, TextSliderConfiguration::Bounds bounds);

// The input hints for a step: decimal numbers below a step of 1, whole ones from 1 on.
MIVORA_EXPORT Qt::InputMethodHints inputMethodHints(double step);

// A double written to an integer value: the fraction dropped (toward zero),
// saturated at the type's range; nothing for a value that is not a number.
template<typename T> std::optional<T> integerValue(double value)
{
    static_assert(std::is_integral_v<T>);
    if (std::isnan(value))
        return std::nullopt;
    const double truncated = std::trunc(value);
    if (truncated <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // The largest value of a 64-bit type is not a double; compare against 2^bits.
    if (truncated >= std::ldexp(1.0, std::numeric_limits<T>::digits))
        return std::numeric_limits<T>::max();
    return static_cast<T>(truncated);
}

// A binding of a double over the caller's number: floating-point values
// convert to the nearest double and back; integer values read exactly (as
// doubles do) and are written as integerValue gives (nothing for NaN).
template<typename T> ValueBinding<double> doubleBinding(const ValueBinding<T> &source)
{
    return ValueBinding<double>([source] { return static_cast<double>(source.value()); },
        [source](const double &value) {
            if constexpr (std::is_integral_v<T>) {
                if (const std::optional<T> whole = integerValue<T>(value))
                    source.setValue(*whole);
            } else {
                source.setValue(static_cast<T>(value));
            }
        });
}

} // namespace textSlider

// The behaviour of the text slider's field: a number that is typed after a
// tap, or changed by dragging across the field. It keeps the shown number
// (`adjustedValue`), the fraction at which a drag began and the axis it is
// locked to, and drives the slider's phase through the configuration:
//   ended --drag change--> began --drag change--> dragging (focus dropped,
//   start fraction taken) --drag change--> dragging (value set); a drag end
//   gives ended; focus gained gives editing; focus lost commits, then ended.
// A tap outside a drag asks for focus; an outside change of the value shows
// it, drops what was typed and drops focus. Only text the user typed is read
// (in the configuration's format and locale), on Return or when focus is lost:
// the shown number is never read back, so its rounding is never written. Text
// that is no finite number is refused.
// The field (TextSliderField) reports pointer, edit and focus events and
// applies `focusRequested`. GUI thread only.
class MIVORA_EXPORT TextSliderFieldController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mivora::TextSliderConfiguration *configuration READ configuration WRITE setConfiguration NOTIFY
            configurationChanged)
    Q_PROPERTY(double adjustedValue READ adjustedValue NOTIFY adjustedValueChanged)
    // The adjusted value in the configuration's format.
    Q_PROPERTY(QString displayText READ displayText NOTIFY adjustedValueChanged)
    // The current value in the format, shown while the text is empty.
    Q_PROPERTY(QString prompt READ prompt NOTIFY promptChanged)
    Q_PROPERTY(int inputMethodHints READ inputMethodHints NOTIFY promptChanged)
    // 0 while no drag is locked, else a Qt::Orientation.
    Q_PROPERTY(int lockedAxis READ lockedAxisValue NOTIFY lockedAxisChanged)

public:
    explicit TextSliderFieldController(QObject *parent = nullptr);

    TextSliderConfiguration *configuration() const { return m_configuration; }
    void setConfiguration(TextSliderConfiguration *configuration);
    double adjustedValue() const { return m_adjusted; }
    QString displayText() const;
    QString prompt() const;
    int inputMethodHints() const;
    std::optional<Qt::Orientation> lockedAxis() const { return m_lockedAxis; }
    int lockedAxisValue() const { return m_lockedAxis ? static_cast<int>(*m_lockedAxis) : 0; }

    // A drag moved: `start` where it began, `current` where it is (local points).
    Q_INVOKABLE void dragChanged(QPointF start, QPointF current);
    Q_INVOKABLE void dragEnded();
    Q_INVOKABLE void tapped();
    // The user changed the field's text to `text`.
    Q_INVOKABLE void textEdited(const QString &text);
    // The field gained or lost keyboard focus.
    Q_INVOKABLE void focusChanged(bool focused);
    // Return was pressed.
    Q_INVOKABLE void submitted();

signals:
    void configurationChanged();
    void adjustedValueChanged();
    void promptChanged();
    void lockedAxisChanged();
    // The field should take (true) or give up (false) keyboard focus.
    void focusRequested(bool focused);

private:
    TextSliderPhase phase() const;
    void setPhase(TextSliderPhase phase);
    void setAdjusted(double value);
    void setLockedAxis(std::optional<Qt::Orientation> axis);
    void readTyped();
    void commit();
    void valueChanged();

    QPointer<TextSliderConfiguration> m_configuration;
    double m_adjusted = 0;
    double m_startFraction = 0;
    std::optional<Qt::Orientation> m_lockedAxis;
    // What the user typed since the field last showed the number.
    std::optional<QString> m_typed;
    bool m_focused = false;
};

} // namespace mivora
