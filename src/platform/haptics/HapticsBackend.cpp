/*
 * Turns haptic pattern files into event lists and provides the fallback backend that only logs.
 * Parsing runs from fromJson() through eventFrom() for each entry to numberOr() for the optional
 * numbers, and a HapticsError from any of them abandons the whole pattern. The log backend hands
 * out generators that write debug lines, but refuses to make an engine.
 */
#include "platform/haptics/HapticsBackend.h"

#include "core/LoggingCategories.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace mivora {

namespace {

// Only a missing value gets the fallback. A JSON null counts as present and throws, as a string
// does.
double numberOr(const QJsonValue &value, double fallback)
{
    if (value.isUndefined())
        return fallback;
    if (!value.isDouble())
        throw HapticsError("pattern event with a value that is not a number");
    return value.toDouble();
}

HapticPatternEvent eventFrom(const QJsonObject &event)
{
    const QString type = event.value(QLatin1String("EventType")).toString();
    const bool continuous = type == QLatin1String("HapticContinuous");
    if (!continuous && type != QLatin1String("HapticTransient"))
        throw HapticsError("pattern event of an unknown type");
    if (!event.value(QLatin1String("Time")).isDouble())
        throw HapticsError("pattern event without a time");
    HapticPatternEvent made;
    made.relativeTime = event.value(QLatin1String("Time")).toDouble();
    // The fallback of -1 makes a continuous event without a duration fail the check below. A
    // transient event gets 0 even if the file gives it a duration.
    made.duration = continuous ? numberOr(event.value(QLatin1String("EventDuration")), -1) : 0;
    if (made.relativeTime < 0 || made.duration < 0)
        throw HapticsError("pattern event without a valid time or duration");
    // A missing list reads as an empty array and leaves the defaults, intensity 1 and sharpness
    // 0.5. Unknown parameters are ignored, and when an ID is repeated the last value wins. Values
    // are not clamped to 0...1.
    for (const QJsonValue &parameter : event.value(QLatin1String("EventParameters")).toArray()) {
        const QJsonObject object = parameter.toObject();
        const QString id = object.value(QLatin1String("ParameterID")).toString();
        if (id == QLatin1String("HapticIntensity"))
            made.intensity = numberOr(object.value(QLatin1String("ParameterValue")), made.intensity);
        else if (id == QLatin1String("HapticSharpness"))
            made.sharpness = numberOr(object.value(QLatin1String("ParameterValue")), made.sharpness);
    }
    return made;
}

// Logs whichever method is called together with its kind; it does not check that the two belong
// together.
class LogHapticGenerator : public HapticGenerator
{
public:
    explicit LogHapticGenerator(HapticGeneratorKind kind)
        : m_kind(kind)
    { }
    void notificationOccurred(HapticNotificationType type) override
    {
        qCDebug(lcHaptics).noquote() << "Haptic:" << toString(m_kind) << toString(type);
    }
    void impactOccurred(double intensity) override
    {
        qCDebug(lcHaptics).noquote() << "Haptic:" << toString(m_kind) << intensity;
    }
    void selectionChanged() override { qCDebug(lcHaptics).noquote() << "Haptic:" << toString(m_kind); }

private:
    HapticGeneratorKind m_kind;
};

} // namespace

HapticPattern HapticPattern::fromJson(const QByteArray &data)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw HapticsError("pattern data is not a JSON object");
    const QJsonValue entries = document.object().value(QLatin1String("Pattern"));
    if (!entries.isArray())
        throw HapticsError("pattern data without a pattern list");
    QList<HapticPatternEvent> events;
    for (const QJsonValue &entry : entries.toArray()) {
        // An entry that is not an object converts to an empty one, so its "Event" is undefined and
        // it is skipped like other foreign entries. An "Event" that is present but no object is an
        // error.
        const QJsonValue event = entry.toObject().value(QLatin1String("Event"));
        if (event.isObject())
            events.append(eventFrom(event.toObject()));
        else if (!event.isUndefined())
            throw HapticsError("pattern event that is not an object");
    }
    return HapticPattern(std::move(events));
}

double HapticPattern::duration() const
{
    double end = 0;
    // Takes the latest end, since events may overlap or be listed out of order: one from 0 to 2 s
    // and one from 1.5 to 1.6 s give 2, not 1.6.
    for (const HapticPatternEvent &event : m_events)
        end = std::max(end, event.relativeTime + event.duration);
    return end;
}

QString HapticPattern::description() const
{
    return QStringLiteral("HapticPattern(events: %1, duration: %2)").arg(m_events.size()).arg(duration());
}

HapticGenerator::~HapticGenerator() = default;
HapticPatternPlayer::~HapticPatternPlayer() = default;
HapticEngine::~HapticEngine() = default;
HapticsBackend::~HapticsBackend() = default;

std::unique_ptr<HapticGenerator> LogHapticsBackend::makeGenerator(HapticGeneratorKind kind)
{
    return std::make_unique<LogHapticGenerator>(kind);
}

std::unique_ptr<HapticEngine> LogHapticsBackend::makeEngine()
{
    // Throws and never returns null, so callers handle a device without an engine like any other
    // haptic failure.
    throw HapticsError("this device has no haptic engine");
}

QString toString(HapticGeneratorKind kind)
{
    switch (kind) {
    case HapticGeneratorKind::notification:
        return QStringLiteral("notification");
    case HapticGeneratorKind::impactLight:
        return QStringLiteral("impact light");
    case HapticGeneratorKind::impactSoft:
        return QStringLiteral("impact soft");
    case HapticGeneratorKind::impactMedium:
        return QStringLiteral("impact medium");
    case HapticGeneratorKind::impactHeavy:
        return QStringLiteral("impact heavy");
    case HapticGeneratorKind::impactRigid:
        return QStringLiteral("impact rigid");
    case HapticGeneratorKind::selection:
        return QStringLiteral("selection");
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new kind is not handled.
    return {};
}

QString toString(HapticNotificationType type)
{
    switch (type) {
    case HapticNotificationType::success:
        return QStringLiteral("success");
    case HapticNotificationType::warning:
        return QStringLiteral("warning");
    case HapticNotificationType::error:
        return QStringLiteral("error");
    }
    return {};
}

} // namespace mivora
