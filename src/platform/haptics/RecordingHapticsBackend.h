#pragma once

#include "core/Export.h"
#include "platform/haptics/HapticsBackend.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mivora {

// A backend for tests: records every call on its generators and engines in
// order, with the id of the generator or engine (counted from 1 in order of
// making) and the time of its clock. It can fail one engine step. GUI thread.
class MIVORA_EXPORT RecordingHapticsBackend : public HapticsBackend
{
public:
    enum class Step { makeEngine, startEngine, makePlayer, startPlayer };

    struct Call
    {
        enum class Kind {
            generatorMade,
            notificationFired,
            impactFired,
            selectionFired,
            generatorReleased,
            engineMade,
            hapticsOnlySet,
            engineStarted,
            playerMade,
            playerStarted,
            engineStopped,
            engineReleased,
        };
        Kind kind = Kind::generatorMade;
        int id = 0; // of the generator or engine
        std::chrono::milliseconds time {0};
        HapticGeneratorKind generator = HapticGeneratorKind::notification; // generatorMade
        HapticNotificationType notification = HapticNotificationType::success; // notificationFired
        double value = 0; // impactFired: intensity; playerStarted: start time
        HapticPattern pattern {}; // playerMade
    };

    // `clock` gives the time of each call (by default: since the backend was made).
    explicit RecordingHapticsBackend(std::function<std::chrono::milliseconds()> clock = {});
    ~RecordingHapticsBackend() override;

    std::unique_ptr<HapticGenerator> makeGenerator(HapticGeneratorKind kind) override;
    std::unique_ptr<HapticEngine> makeEngine() override;

    // From now on the step throws HapticsError (none: nothing fails).
    void failAt(std::optional<Step> step) { m_failing = step; }

    QList<Call> calls() const;
    // The calls of one kind.
    QList<Call> calls(Call::Kind kind) const;
    void clear();

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::optional<Step> m_failing;
};

} // namespace mivora
