#pragma once

#include "core/Export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <string>

namespace mivora {

// The weights of the device's feedback generators.
enum class HapticGeneratorKind {
    notification,
    impactLight,
    impactSoft,
    impactMedium,
    impactHeavy,
    impactRigid,
    selection
};
enum class HapticNotificationType { success, warning, error };

// A failure of the haptic hardware or of a pattern.
class MIVORA_EXPORT HapticsError : public std::exception
{
public:
    explicit HapticsError(std::string message)
        : m_message(std::move(message))
    { }
    const char *what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// One continuous event of a haptic pattern: intensity and sharpness (the
// hardware works with 0 to 1; values are passed on as given), start and length
// in seconds from the start of the pattern.
struct HapticPatternEvent
{
    double intensity = 1;
    double sharpness = 0.5;
    double relativeTime = 0;
    double duration = 0;

    bool operator==(const HapticPatternEvent &) const = default;
};

// A timed sequence of haptic events, as a haptic engine plays it. Any thread.
class MIVORA_EXPORT HapticPattern
{
public:
    HapticPattern() = default;
    explicit HapticPattern(QList<HapticPatternEvent> events)
        : m_events(std::move(events))
    { }
    // A pattern from a pattern file (the JSON form with a "Pattern" list of
    // {"Event": {"EventType": "HapticContinuous" or "HapticTransient", "Time",
    // "EventDuration", "EventParameters": [{"ParameterID", "ParameterValue"}]}}
    // entries; other entries are skipped). Throws HapticsError when the data
    // is no such pattern.
    static HapticPattern fromJson(const QByteArray &data);

    const QList<HapticPatternEvent> &events() const { return m_events; }
    // Seconds from the start to the end of the last event; 0 without events.
    double duration() const;
    // "HapticPattern(events: 2, duration: 0.7)".
    QString description() const;

    bool operator==(const HapticPattern &) const = default;

private:
    QList<HapticPatternEvent> m_events;
};

// A generator made for one haptic: fired once, then dropped. GUI thread.
class MIVORA_EXPORT HapticGenerator
{
public:
    virtual ~HapticGenerator();
    virtual void notificationOccurred(HapticNotificationType type) = 0;
    // `intensity` lies in 0...1.
    virtual void impactOccurred(double intensity) = 0;
    virtual void selectionChanged() = 0;
};

// Plays one pattern on its engine.
class MIVORA_EXPORT HapticPatternPlayer
{
public:
    virtual ~HapticPatternPlayer();
    // Starts the pattern `atTime` seconds from now. Throws HapticsError.
    virtual void start(double atTime) = 0;
};

// A haptic engine for patterns: made for one play, set to haptics only,
// started, given one player, stopped. GUI thread.
class MIVORA_EXPORT HapticEngine
{
public:
    virtual ~HapticEngine();
    virtual void setPlaysHapticsOnly(bool hapticsOnly) = 0;
    // Completes once the engine runs; throws HapticsError when it cannot start.
    virtual QCoro::Task<> start() = 0;
    // Throws HapticsError when the pattern cannot be played.
    virtual std::unique_ptr<HapticPatternPlayer> makePlayer(const HapticPattern &pattern) = 0;
    virtual void stop() = 0;
};

// The device's haptics: standard generators and pattern engines. The library
// takes its backend from the dependency container (keys::hapticsBackend); a
// host registers its own there. GUI thread.
class MIVORA_EXPORT HapticsBackend
{
public:
    virtual ~HapticsBackend();
    virtual std::unique_ptr<HapticGenerator> makeGenerator(HapticGeneratorKind kind) = 0;
    // Throws HapticsError when the device has no haptic engine.
    virtual std::unique_ptr<HapticEngine> makeEngine() = 0;
};

// The default backend, for a device without haptic hardware: each haptic
// writes one debug line on "mivora.haptics"; there is no engine, so every
// pattern play fails.
class MIVORA_EXPORT LogHapticsBackend : public HapticsBackend
{
public:
    std::unique_ptr<HapticGenerator> makeGenerator(HapticGeneratorKind kind) override;
    std::unique_ptr<HapticEngine> makeEngine() override;
};

MIVORA_EXPORT QString toString(HapticGeneratorKind kind);
MIVORA_EXPORT QString toString(HapticNotificationType type);

} // namespace mivora
