#pragma once

#include "core/Export.h"
#include "media/Feedback.h"
#include "platform/haptics/HapticsBackend.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <variant>

namespace mivora {

// One continuous haptic event of a pattern: intensity and sharpness (passed
// on as given, unclamped), start and length in seconds from the start of the
// pattern. Any thread.
class MIVORA_EXPORT HapticEvent
{
public:
    HapticEvent(double intensity, double sharpness, double relativeTime, double duration)
        : m_event {intensity, sharpness, relativeTime, duration}
    { }

    double intensity() const { return m_event.intensity; }
    double sharpness() const { return m_event.sharpness; }
    double relativeTime() const { return m_event.relativeTime; }
    double duration() const { return m_event.duration; }
    const HapticPatternEvent &patternEvent() const { return m_event; }

    // "Haptic (intensity: 1.0, sharpness: 0.5, time: 0.0, duration: 0.1)",
    // each number the shortest text that reads back as the same double.
    QString description() const;

    bool operator==(const HapticEvent &) const = default;

private:
    HapticPatternEvent m_event;
};

// A timed haptic sequence played on a haptic engine of the container's haptics
// backend: a list of events, a ready pattern, or a pattern file (a local file
// or "qrc:" resource, read on a worker thread). Each play moves to the GUI
// thread and makes its own engine there,
// sets it to haptics only, starts it, starts one player at once and stops the
// engine after the pattern's duration (MainScheduler); perform() completes
// when the player has started. A failure at any step prints "Haptic pattern
// could not be played" on the console once, and nothing plays.
class MIVORA_EXPORT PatternHaptic : public Feedback
{
public:
    using Style = std::variant<QList<HapticEvent>, HapticPattern, QUrl>;

    explicit PatternHaptic(Style style)
        : m_style(std::move(style))
    { }
    const Style &style() const { return m_style; }
    // Events: one "- " line per event, joined by line feeds; a pattern: its
    // own description; a file: the URL's text.
    QString description() const;

    QCoro::Task<> perform(CancellationToken token) const override;

private:
    Style m_style;
};

// Starts the pattern (in the background, on the GUI thread), then runs `body`
// and gives its result or lets its exception through. Any thread.
template<class Body> decltype(auto) withHaptic(const PatternHaptic::Style &style, Body &&body)
{
    detail::startFeedback(AnyFeedback(PatternHaptic(style)));
    return std::forward<Body>(body)();
}
template<class Body>
decltype(auto) withHaptic(
    double intensity, double sharpness, double relativeTime, double duration, Body &&body)
{
    return withHaptic(
        PatternHaptic::Style(QList<HapticEvent> {HapticEvent(intensity, sharpness, relativeTime, duration)}),
        std::forward<Body>(body));
}

} // namespace mivora
