/*
 * Turns drags, typing and focus changes into writes to a slider's configuration. The free
 * functions do the arithmetic; the controller holds the shown number, the unread text and the drag
 * state. A drag writes to the configuration first, and the shown number follows when its
 * valueChanged signal comes back. Typed text takes the other way: readTyped puts it in the shown
 * number, then commit clamps and writes it.
 */
#include "ui/TextSliderFieldController.h"

#include "ui/TextSliderConfiguration_p.h"

#include <algorithm>
#include <utility>

namespace mivora {

namespace textSlider {

Qt::Orientation lockedAxis(QPointF start, QPointF current)
{
    const double dx = std::abs(current.x() - start.x());
    const double dy = std::abs(current.y() - start.y());
    return dy >= dx ? Qt::Vertical : Qt::Horizontal;
}

double fraction(double value, TextSliderConfiguration::Bounds bounds)
{
    // Equal bounds divide by zero; dragValue then multiplies by the empty range, gets NaN and
    // falls back to the upper bound, the only value there is.
    return (value - bounds.lower) / (bounds.upper - bounds.lower);
}

double dragValue(QPointF start, QPointF current, Qt::Orientation axis, double startFraction,
    TextSliderConfiguration::Bounds bounds, double step)
{
    const bool vertical = axis == Qt::Vertical;
    // The horizontal position is mirrored so that moving right lowers `now`, as moving up does,
    // and both raise the value. With bounds 0 to 10, step 1 and a start fraction of 0.5, moving 80
    // points right gives 1 + 0.5 - 0.75 = 0.75, so 7.5, which snaps to 8.
    const double now = vertical ? current.y() / dragSpan : 1 - current.x() / dragSpan;
    const double began = vertical ? start.y() / dragSpan : 1 - start.x() / dragSpan;
    const double moved = (began + startFraction) - now;
    const double candidate = bounds.lower + moved * (bounds.upper - bounds.lower);
    // Not a number compares false: it becomes the upper bound.
    double clamped = candidate < bounds.upper ? candidate : bounds.upper;
    clamped = bounds.lower <= clamped ? clamped : bounds.lower;
    // Written as a negation so that a NaN step also means no snapping.
    if (!(step > 0))
        return clamped;
    // With bounds 0 to 10 and step 4, a drag to the top gives 2.5, rounded to 3; the limit of 2
    // below makes the result 8 rather than 12.
    double n = std::round((clamped - bounds.lower) / step);
    // The last step within the bounds (allowing for rounding in the division).
    const double last = std::floor((bounds.upper - bounds.lower) / step + 1e-9);
    n = std::min(n, last);
    // Multiplying can overshoot slightly: three steps of 0.1 exceed 0.3 as doubles, and are cut
    // back to the bound.
    return std::min(bounds.lower + step * n, std::max(bounds.upper, bounds.lower));
}

std::optional<double> commitValue(double adjusted, double value, TextSliderConfiguration::Bounds bounds)
{
    // Tested before clamping, so a value already outside the bounds is left alone until the shown
    // number differs from it. With bounds 0 to 10, a shown 12 over a value of 4 commits 10.
    if (value == adjusted)
        return std::nullopt;
    const double upperClamped = bounds.upper < adjusted ? bounds.upper : adjusted;
    return upperClamped <= bounds.lower ? bounds.lower : upperClamped;
}

Qt::InputMethodHints inputMethodHints(double step)
{
    return step < 1.0 ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly;
}

} // namespace textSlider

TextSliderFieldController::TextSliderFieldController(QObject *parent)
    : QObject(parent)
{ }

void TextSliderFieldController::setConfiguration(TextSliderConfiguration *configuration)
{
    if (m_configuration == configuration)
        return;
    // Disconnects the old configuration first, or its changes would still reach this field. If it
    // was destroyed, the QPointer is null and its connections are already gone.
    if (m_configuration)
        disconnect(m_configuration, nullptr, this, nullptr);
    m_configuration = configuration;
    if (configuration) {
        connect(configuration, &TextSliderConfiguration::valueChanged, this,
            &TextSliderFieldController::valueChanged);
        // The format affects both texts and the step affects the input hints, which are announced
        // through promptChanged.
        for (auto signal : {&TextSliderConfiguration::formatChanged, &TextSliderConfiguration::stepChanged}) {
            connect(configuration, signal, this, [this] {
                emit promptChanged();
                emit adjustedValueChanged();
            });
        }
        // Assigned directly because the signal follows below, where it also covers a null
        // configuration: displayText is then empty although the number is kept.
        m_adjusted = configuration->value();
    }
    emit configurationChanged();
    emit adjustedValueChanged();
    emit promptChanged();
}

QString TextSliderFieldController::displayText() const
{
    return m_configuration ? m_configuration->format().format(m_adjusted) : QString();
}

QString TextSliderFieldController::prompt() const
{
    return m_configuration ? m_configuration->format().format(m_configuration->value()) : QString();
}

int TextSliderFieldController::inputMethodHints() const
{
    return static_cast<int>(textSlider::inputMethodHints(m_configuration ? m_configuration->step() : 0.1));
}

TextSliderPhase TextSliderFieldController::phase() const
{
    return m_configuration ? m_configuration->phase() : TextSliderPhase::ended;
}

void TextSliderFieldController::setPhase(TextSliderPhase phase)
{
    if (m_configuration)
        TextSliderConfigurationAccess::writePhase(*m_configuration, phase);
}

void TextSliderFieldController::setAdjusted(double value)
{
    if (m_adjusted != value) {
        m_adjusted = value;
        emit adjustedValueChanged();
    }
    // Only a drag writes at once; a typed number waits for commit. m_adjusted is already set here,
    // so when the write comes back through valueChanged with the same number, it goes no further.
    if (m_configuration && phase() == TextSliderPhase::dragging && m_configuration->value() != m_adjusted)
        TextSliderConfigurationAccess::writeValue(*m_configuration, m_adjusted);
}

void TextSliderFieldController::setLockedAxis(std::optional<Qt::Orientation> axis)
{
    if (m_lockedAxis == axis)
        return;
    m_lockedAxis = axis;
    emit lockedAxisChanged();
}

void TextSliderFieldController::valueChanged()
{
    // The new value replaces whatever was typed.
    const bool typed = std::exchange(m_typed, std::nullopt).has_value();
    // Kept because setAdjusted is silent when the number is unchanged, and the field would then go
    // on showing the typed text.
    const double shown = m_adjusted;
    setAdjusted(m_configuration->value());
    if (typed && m_adjusted == shown)
        emit adjustedValueChanged(); // The field shows the number again.
    emit promptChanged();
    if (m_focused)
        emit focusRequested(false);
}

void TextSliderFieldController::readTyped()
{
    // Taking the text out means it is read once: losing focus after Return finds nothing left to
    // parse.
    const std::optional<QString> text = std::exchange(m_typed, std::nullopt);
    if (!m_configuration || !text)
        return;
    if (text->trimmed().isEmpty()) {
        emit adjustedValueChanged(); // The field shows the number again.
        return;
    }
    if (const std::optional<double> typed = m_configuration->format().parse(*text))
        setAdjusted(*typed);
    else
        emit adjustedValueChanged(); // The field shows the number again.
}

void TextSliderFieldController::commit()
{
    if (!m_configuration)
        return;
    const TextSliderConfiguration::Bounds bounds {
        m_configuration->lowerBound(), m_configuration->upperBound()};
    // Typing 12 over a value of 4 in bounds 0 to 10 writes 10, and valueChanged then brings the
    // shown number down from 12 to 10.
    if (const std::optional<double> value
        = textSlider::commitValue(m_adjusted, m_configuration->value(), bounds))
        TextSliderConfigurationAccess::writeValue(*m_configuration, *value);
}

void TextSliderFieldController::dragChanged(QPointF start, QPointF current)
{
    if (!m_configuration)
        return;
    // The first two changes only advance the phase, so the value starts to move at the third.
    switch (phase()) {
    case TextSliderPhase::ended:
        setPhase(TextSliderPhase::began);
        return;
    case TextSliderPhase::began:
        setPhase(TextSliderPhase::dragging);
        // Taken once per drag, since each later change is measured from the same start point and
        // not from the previous change.
        m_startFraction = textSlider::fraction(
            m_adjusted, {m_configuration->lowerBound(), m_configuration->upperBound()});
        if (m_focused)
            emit focusRequested(false);
        return;
    case TextSliderPhase::editing:
        return;
    case TextSliderPhase::dragging:
        break;
    }
    // Chosen once and kept until dragEnded, so a drag that later veers off still follows its first
    // axis.
    if (!m_lockedAxis)
        setLockedAxis(textSlider::lockedAxis(start, current));
    const double value = textSlider::dragValue(start, current, *m_lockedAxis, m_startFraction,
        {m_configuration->lowerBound(), m_configuration->upperBound()}, m_configuration->step());
    TextSliderConfigurationAccess::writeValue(*m_configuration, value);
}

void TextSliderFieldController::dragEnded()
{
    setPhase(TextSliderPhase::ended);
    setLockedAxis(std::nullopt);
}

void TextSliderFieldController::tapped()
{
    if (phase() != TextSliderPhase::dragging)
        emit focusRequested(true);
}

void TextSliderFieldController::textEdited(const QString &text)
{
    m_typed = text;
}

void TextSliderFieldController::focusChanged(bool focused)
{
    if (focused == m_focused)
        return;
    // Set before the commit below, so the resulting valueChanged does not ask to drop focus that
    // is already lost.
    m_focused = focused;
    if (focused) {
        setPhase(TextSliderPhase::editing);
        return;
    }
    // The order matters: commit writes m_adjusted, which readTyped has just updated, and the phase
    // stays editing until the value is written.
    readTyped();
    commit();
    setPhase(TextSliderPhase::ended);
}

void TextSliderFieldController::submitted()
{
    readTyped();
    commit();
    // Needed even after commit, which leads to a focus request only when the value changed. The
    // phase ends later, when focusChanged(false) arrives.
    if (m_focused)
        emit focusRequested(false);
}

} // namespace mivora

#include "moc_TextSliderFieldController.cpp"
