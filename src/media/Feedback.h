#pragma once

#include "core/Export.h"
#include "ui/CancellationToken.h"
#include "ui/ValueBinding.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cmath>
#include <concepts>
#include <memory>
#include <utility>

namespace mivora {

class Audio;
class HapticEvent;
class HapticPattern;
class HapticStyle;

// Something the device plays to acknowledge an event: a sound, a haptic, a
// haptic pattern, a flash of the screen, or a composition of them.
class MIVORA_EXPORT Feedback
{
public:
    virtual ~Feedback();
    // Plays the feedback once and completes when the kind of feedback says
    // (a sound: handed to the player; a haptic: fired; a flash: fade-in
    // started; a delay: the delay passed and the feedback played). Never
    // throws: failures are printed on the console. Work that waits checks
    // `token` when it wakes and then plays nothing more. Any thread may start
    // it: what plays on the GUI thread moves there first, and the caller goes
    // on there when it awaits (await it on the GUI thread, or drop the task).
    virtual QCoro::Task<> perform(CancellationToken token) const = 0;
};

// Any feedback, type-erased. Immutable: copies share the wrapped feedback,
// which nothing changes. A default-made one plays nothing. In QML a value
// (anyFeedback) made by the Feedback singleton. Any thread may copy it and
// start it.
class MIVORA_EXPORT AnyFeedback final : public Feedback
{
    Q_GADGET
    QML_VALUE_TYPE(anyFeedback)

public:
    AnyFeedback() = default;
    explicit AnyFeedback(std::shared_ptr<const Feedback> wrapped);
    template<class F>
    requires(std::derived_from<F, Feedback> && !std::same_as<F, AnyFeedback>) explicit AnyFeedback(F feedback)
        : m_wrapped(std::make_shared<const F>(std::move(feedback)))
    { }

    // The wrapped feedback; null for a default-made one.
    const std::shared_ptr<const Feedback> &wrapped() const { return m_wrapped; }

    // Moves to the GUI thread, plays the wrapped feedback there and completes
    // when it has.
    QCoro::Task<> perform(CancellationToken token) const override;

    // Both played at once: this one and `other` start together, the pair
    // completes when both have, and cancelling it cancels both. Nesting
    // ((a, b), c) plays all three at once.
    Q_INVOKABLE mivora::AnyFeedback combined(const mivora::AnyFeedback &other) const;
    // This feedback played `seconds` after perform() starts, on the shared
    // MainScheduler (also after 0: never inside perform()). Cancelled during
    // the wait, it plays nothing. A negative or NaN delay counts as 0; an
    // infinite or longer one than 2^64 nanoseconds is cut to that.
    Q_INVOKABLE mivora::AnyFeedback delay(double seconds) const;

    // Starts this feedback 0.666 s from now in the background and returns.
    // The background task prints, in debug form, the glyph U+100423 and
    // " New Message playing " when it starts. A later play() cancels the one
    // still pending: cancelled before its task starts, that task prints the
    // glyph U+100A85 and " New message sound cancelled"; cancelled during its
    // delay, it plays nothing. Any thread (off the GUI thread, all of this
    // happens there, later).
    Q_INVOKABLE void play() const;

    // A standard haptic (SystemHaptic).
    static AnyFeedback haptic(const HapticStyle &style);
    // A haptic pattern of one continuous event, of `events`, of a ready
    // pattern, or read from a pattern file (PatternHaptic).
    static AnyFeedback haptic(double intensity, double sharpness, double relativeTime, double duration);
    static AnyFeedback haptic(const QList<HapticEvent> &events);
    static AnyFeedback haptic(const HapticPattern &pattern);
    static AnyFeedback haptic(const QUrl &url);
    // A flash of the screen in the system accent colour, 0.15 s in and out.
    static AnyFeedback flash();
    // A flash of `color`, `duration` seconds in and as long out.
    static AnyFeedback flash(const QColor &color, double duration);
    // A sound through the environment's audio player (AudioFeedback).
    static AnyFeedback audio(const Audio &audio);
    // The chat's presets: "alert.wav" (else the system's ReceivedMessage) and
    // "tap.wav" (else Tink). Made once, on first use.
    static const AnyFeedback &newMessage();
    static const AnyFeedback &tap();

private:
    std::shared_ptr<const Feedback> m_wrapped;
};

namespace detail {
// Starts `feedback` on the GUI thread, later; nobody awaits it. Any thread.
MIVORA_EXPORT void startFeedback(const AnyFeedback &feedback);

// Whether two values lie in one step: floating steps are centred on the
// multiples of `step` (halves away from zero), integer ones run from a
// multiple toward zero. A step of 0 puts every value in a step of its own.
template<std::floating_point T> bool inSameStep(T a, T b, T step)
{
    // With a step of 0 both sides are NaN or infinite times 0: never equal.
    return std::round(a / step) * step == std::round(b / step) * step;
}
template<std::integral T> bool inSameStep(T a, T b, T step)
{
    if (step == 0)
        return false;
    if constexpr (std::is_signed_v<T>) {
        if (step == -1) // x / -1 overflows for the lowest value; each value is its own step
            return a == b;
    }
    return a / step * step == b / step * step;
}
} // namespace detail

// Starts `feedback` (in the background, on the GUI thread), then runs `body`
// and gives its result or lets its exception through; the feedback plays
// either way. Any thread.
template<class Body> decltype(auto) withFeedback(const AnyFeedback &feedback, Body &&body)
{
    detail::startFeedback(feedback);
    return std::forward<Body>(body)();
}

// A binding over `binding` that plays `feedback` on every write (also of the
// value it already holds), started before the value is written.
template<class T> ValueBinding<T> withFeedback(const ValueBinding<T> &binding, const AnyFeedback &feedback)
{
    return ValueBinding<T>([binding] { return binding.value(); },
        [binding, feedback](const T &value) { withFeedback(feedback, [&] { binding.setValue(value); }); });
}

// A binding over `binding` that plays `feedback` only when a write moves the
// value into another step (detail::inSameStep); the value written is stored
// as given. A step of 0 plays on every write.
template<class T>
requires(std::floating_point<T> || std::integral<T>) ValueBinding<T> withFeedback(
    const ValueBinding<T> &binding, const AnyFeedback &feedback, T step)
{
    return ValueBinding<T>([binding] { return binding.value(); },
        [binding, feedback, step](const T &value) {
            if (detail::inSameStep(binding.value(), value, step))
                binding.setValue(value);
            else
                withFeedback(feedback, [&] { binding.setValue(value); });
        });
}

} // namespace mivora
