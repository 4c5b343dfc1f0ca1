/*
 * Turns a haptic style into one call on a haptics backend, and the style names into text and back.
 * SystemHaptic::perform() passes a copy of its style to the coroutine fire(), which moves to the
 * GUI thread, takes the backend from the container, lets generatorFor() choose both the generator
 * kind and the call to make, and makes that call a turn after creating the generator. The backend
 * is shared between plays, while a generator belongs to a single one. The name tables are indexed
 * by enumerator value, so their order is tied to the enums in the header.
 */
#include "media/HapticStyle.h"

#include "core/MainThread.h"
#include "core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <coroutine>

namespace mivora {

namespace {

// Each position is an enumerator's value: NotificationStyle::warning is 1, so entry 1 has to be
// its name. Reordering one side alone changes both toString() and the parsing without a compile
// error.
const QString notificationNames[]
    = {QStringLiteral("success"), QStringLiteral("warning"), QStringLiteral("error")};
const QString impactNames[] = {QStringLiteral("light"), QStringLiteral("soft"), QStringLiteral("medium"),
    QStringLiteral("heavy"), QStringLiteral("rigid")};

// Searches the table in order and casts the matching index back to the enum: "heavy" is found at i
// = 3, which is ImpactStyle::heavy. The table must therefore start at the enumerator with value 0
// and leave no gaps.
template<class E, std::size_t N> std::optional<E> fromRawValue(const QString (&names)[N], const QString &text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// Maps by name rather than by cast, so the platform enum may order its values differently. A value
// outside the enumerators falls through to error.
HapticNotificationType platformType(NotificationStyle style)
{
    switch (style) {
    case NotificationStyle::success:
        return HapticNotificationType::success;
    case NotificationStyle::warning:
        return HapticNotificationType::warning;
    case NotificationStyle::error:
        return HapticNotificationType::error;
    }
    return HapticNotificationType::error;
}

HapticGeneratorKind generatorKind(ImpactStyle style)
{
    switch (style) {
    case ImpactStyle::light:
        return HapticGeneratorKind::impactLight;
    case ImpactStyle::soft:
        return HapticGeneratorKind::impactSoft;
    case ImpactStyle::medium:
        return HapticGeneratorKind::impactMedium;
    case ImpactStyle::heavy:
        return HapticGeneratorKind::impactHeavy;
    case ImpactStyle::rigid:
        return HapticGeneratorKind::impactRigid;
    }
    return HapticGeneratorKind::impactMedium;
}

// Leaves the GUI thread's current work and comes back a turn later.
struct NextTurn
{
    // Suspends even when already on the GUI thread; otherwise the generator would be fired in the
    // same turn that made it.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        runOnMain([handle] { handle.resume(); });
    }
    void await_resume() const noexcept { }
};

// Keeps the generator kind and the call that suits it together, so an impact call cannot be paired
// with a selection generator.
struct Made
{
    HapticGeneratorKind kind;
    std::function<void(HapticGenerator &)> fire;
};

Made generatorFor(const HapticStyle &style)
{
    return std::visit(
        [](const auto &s) -> Made {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, HapticStyle::Notification>) {
                const HapticNotificationType type = platformType(s.style);
                return {HapticGeneratorKind::notification,
                    [type](HapticGenerator &g) { g.notificationOccurred(type); }};
            } else if constexpr (std::is_same_v<S, HapticStyle::Impact>) {
                // Clamping happens only on the way to the device: an impact given 1.5 fires at
                // 1.0, while description() still shows 1.5.
                const double intensity = clampedIntensity(s.intensity);
                return {
                    generatorKind(s.style), [intensity](HapticGenerator &g) { g.impactOccurred(intensity); }};
            } else if constexpr (std::is_same_v<S, HapticStyle::Selection>) {
                return {HapticGeneratorKind::selection, [](HapticGenerator &g) { g.selectionChanged(); }};
            } else {
                return {HapticGeneratorKind::notification,
                    [](HapticGenerator &g) { g.notificationOccurred(HapticNotificationType::error); }};
            }
        },
        style.style());
}

// Takes the style by value because the coroutine can outlive the caller's object; a reference
// could dangle after the first suspension.
QCoro::Task<> fire(HapticStyle style)
{
    co_await ToGuiThread();
    const std::shared_ptr<HapticsBackend> backend = keys::hapticsBackend()();
    if (!backend)
        co_return;
    const Made made = generatorFor(style);
    std::unique_ptr<HapticGenerator> generator = backend->makeGenerator(made.kind);
    const NextTurn turn;
    co_await turn;
    // A backend may hand back no generator; the play then completes without a haptic.
    if (generator)
        made.fire(*generator);
}

} // namespace

QString toString(NotificationStyle style)
{
    return notificationNames[static_cast<int>(style)];
}

QString toString(ImpactStyle style)
{
    return impactNames[static_cast<int>(style)];
}

std::optional<NotificationStyle> notificationStyleFromRawValue(const QString &text)
{
    return fromRawValue<NotificationStyle>(notificationNames, text);
}

std::optional<ImpactStyle> impactStyleFromRawValue(const QString &text)
{
    return fromRawValue<ImpactStyle>(impactNames, text);
}

QString HapticStyle::description() const
{
    return std::visit(
        [](const auto &s) -> QString {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, Notification>)
                return toString(s.style);
            else if constexpr (std::is_same_v<S, Impact>)
                return toString(s.style) + QStringLiteral(" (") + roundTripText(s.intensity) + u')';
            else if constexpr (std::is_same_v<S, Selection>)
                return QStringLiteral("selection");
            else
                return QStringLiteral("error");
        },
        m_style);
}

double clampedIntensity(double intensity)
{
    // NaN compares false with both bounds, so std::clamp would pass it through unchanged; it has
    // to be caught first.
    if (std::isnan(intensity))
        return 1;
    return std::clamp(intensity, 0.0, 1.0);
}

// The token is not consulted, so cancelling does not stop a haptic that was started.
QCoro::Task<> SystemHaptic::perform(CancellationToken) const
{
    return fire(m_style);
}

AnyFeedback AnyFeedback::haptic(const HapticStyle &style)
{
    return AnyFeedback(SystemHaptic(style));
}

Factory<std::shared_ptr<HapticsBackend>> keys::hapticsBackend(Container &container)
{
    return container
        .makeFactory<std::shared_ptr<HapticsBackend>>(
            __func__, [] { return std::shared_ptr<HapticsBackend>(std::make_shared<LogHapticsBackend>()); })
        .singleton();
}

} // namespace mivora
