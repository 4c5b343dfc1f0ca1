#pragma once

#include "core/Export.h"
#include "core/di/Container.h"
#include "media/Feedback.h"
#include "platform/haptics/HapticsBackend.h"

#include <QHashFunctions>
#include <QString>

#include <optional>
#include <variant>

namespace mivora {

enum class NotificationStyle { success, warning, error };
enum class ImpactStyle { light, soft, medium, heavy, rigid };

// The raw values: "success", "warning", "error"; "light", "soft", "medium",
// "heavy", "rigid". Reading matches them exactly ("Success" names nothing).
MIVORA_EXPORT QString toString(NotificationStyle style);
MIVORA_EXPORT QString toString(ImpactStyle style);
MIVORA_EXPORT std::optional<NotificationStyle> notificationStyleFromRawValue(const QString &text);
MIVORA_EXPORT std::optional<ImpactStyle> impactStyleFromRawValue(const QString &text);
inline size_t qHash(NotificationStyle style, size_t seed = 0) noexcept
{
    return ::qHash(toString(style), seed);
}
inline size_t qHash(ImpactStyle style, size_t seed = 0) noexcept
{
    return ::qHash(toString(style), seed);
}

// One of the device's standard haptics: a notification, an impact of a weight
// and an intensity (meant to lie in 0...1; clamped when fired), the selection
// tick, or the error notification. Any thread.
class MIVORA_EXPORT HapticStyle
{
public:
    struct Notification
    {
        NotificationStyle style;
        bool operator==(const Notification &) const = default;
    };
    struct Impact
    {
        ImpactStyle style;
        double intensity;
        bool operator==(const Impact &) const = default;
    };
    struct Selection
    {
        bool operator==(const Selection &) const = default;
    };
    struct Error
    {
        bool operator==(const Error &) const = default;
    };
    using Style = std::variant<Notification, Impact, Selection, Error>;

    explicit HapticStyle(Style style)
        : m_style(style)
    { }

    static HapticStyle selection() { return HapticStyle(Selection {}); }
    // The success notification.
    static HapticStyle notification() { return notification(NotificationStyle::success); }
    // A medium impact at intensity 1.0.
    static HapticStyle impact() { return impact(ImpactStyle::medium, 1.0); }
    static HapticStyle notification(NotificationStyle style) { return HapticStyle(Notification {style}); }
    static HapticStyle impact(ImpactStyle style, double intensity)
    {
        return HapticStyle(Impact {style, intensity});
    }

    const Style &style() const { return m_style; }

    // "success", "warning", "error"; an impact's weight and its intensity as
    // given, shortest round-trip ("soft (0.666)", "medium (1.0)");
    // "selection"; "error".
    QString description() const;

    bool operator==(const HapticStyle &) const = default;

private:
    Style m_style;
};

// The intensity an impact fires with: clamped to 0...1, and 1 for NaN.
MIVORA_EXPORT double clampedIntensity(double intensity);

// Plays a standard haptic once: a generator of the container's haptics
// backend is made on the GUI thread, fired there a turn later, and released;
// perform() completes once it has fired. Nothing is kept between plays.
class MIVORA_EXPORT SystemHaptic : public Feedback
{
public:
    explicit SystemHaptic(HapticStyle style)
        : m_style(std::move(style))
    { }
    const HapticStyle &style() const { return m_style; }
    QCoro::Task<> perform(CancellationToken token) const override;

private:
    HapticStyle m_style;
};

// Starts the haptic (in the background, on the GUI thread), then runs `body`
// and gives its result or lets its exception through. Any thread.
template<class Body> decltype(auto) withHaptic(const HapticStyle &style, Body &&body)
{
    detail::startFeedback(AnyFeedback(SystemHaptic(style)));
    return std::forward<Body>(body)();
}

namespace keys {
// The device's haptics (singleton); by default a LogHapticsBackend, as on a
// device without haptic hardware. A host registers its own here.
MIVORA_EXPORT Factory<std::shared_ptr<HapticsBackend>> hapticsBackend(
    Container &container = Container::shared());
} // namespace keys

} // namespace mivora
