/*
 * Records what is done to its generators, engines and players in one time-stamped list, so that
 * tests can check the order of calls. The backend and the objects it makes share one state, which
 * lives until the last of them is gone; releases that happen after the backend's end are therefore
 * still recorded safely in memory. A chosen step can be made to throw, and a step that throws
 * leaves no entry.
 */
#include "platform/haptics/RecordingHapticsBackend.h"

namespace mivora {

// Shared with the generators and engines, which may outlive the backend.
struct RecordingHapticsBackend::State
{
    std::function<std::chrono::milliseconds()> clock;
    QList<Call> calls;
    // Generators and engines are numbered separately, so both can have an id 1; the kind of a call
    // tells which is meant.
    int generators = 0;
    int engines = 0;

    void record(Call call)
    {
        // Overwrites any time the caller set; the clock must therefore be in place before the
        // first record.
        call.time = clock();
        calls.append(std::move(call));
    }
    void record(Call::Kind kind, int id) { record(Call {.kind = kind, .id = id}); }
};

namespace {

using Call = RecordingHapticsBackend::Call;
using Step = RecordingHapticsBackend::Step;

// A template because State is a private type of the backend, which a class out here cannot name.
// The backend's own methods pass it in as the argument.
template<class State> class RecordingGenerator : public HapticGenerator
{
public:
    RecordingGenerator(std::shared_ptr<State> state, int id)
        : m_state(std::move(state))
        , m_id(id)
    { }
    // Recorded on destruction, so the entry shows when the owner really dropped the generator.
    ~RecordingGenerator() override { m_state->record(Call::Kind::generatorReleased, m_id); }
    void notificationOccurred(HapticNotificationType type) override
    {
        m_state->record(Call {.kind = Call::Kind::notificationFired, .id = m_id, .notification = type});
    }
    void impactOccurred(double intensity) override
    {
        m_state->record(Call {.kind = Call::Kind::impactFired, .id = m_id, .value = intensity});
    }
    void selectionChanged() override { m_state->record(Call::Kind::selectionFired, m_id); }

private:
    std::shared_ptr<State> m_state;
    int m_id;
};

template<class State> class RecordingHapticPlayer : public HapticPatternPlayer
{
public:
    // The id is that of the engine; players have none of their own.
    RecordingHapticPlayer(std::shared_ptr<State> state, int id, bool fails)
        : m_state(std::move(state))
        , m_id(id)
        , m_fails(fails)
    { }
    void start(double atTime) override
    {
        if (m_fails)
            throw HapticsError("the player did not start");
        m_state->record(Call {.kind = Call::Kind::playerStarted, .id = m_id, .value = atTime});
    }

private:
    std::shared_ptr<State> m_state;
    int m_id;
    bool m_fails;
};

template<class State> class RecordingEngine : public HapticEngine
{
public:
    RecordingEngine(std::shared_ptr<State> state, int id, std::optional<Step> failing)
        : m_state(std::move(state))
        , m_id(id)
        , m_failing(failing)
    { }
    ~RecordingEngine() override { m_state->record(Call::Kind::engineReleased, m_id); }
    void setPlaysHapticsOnly(bool hapticsOnly) override
    {
        // The flag travels in the numeric field: 1 for true, 0 for false.
        m_state->record(
            Call {.kind = Call::Kind::hapticsOnlySet, .id = m_id, .value = hapticsOnly ? 1.0 : 0.0});
    }
    QCoro::Task<> start() override
    {
        // This is a coroutine because of the co_return below, so the exception is kept in the task
        // and reaches the caller when it awaits, not at the call itself.
        if (m_failing == Step::startEngine)
            throw HapticsError("the engine did not start");
        m_state->record(Call::Kind::engineStarted, m_id);
        co_return;
    }
    std::unique_ptr<HapticPatternPlayer> makePlayer(const HapticPattern &pattern) override
    {
        if (m_failing == Step::makePlayer)
            throw HapticsError("no player for the pattern");
        m_state->record(Call {.kind = Call::Kind::playerMade, .id = m_id, .pattern = pattern});
        // The failure of the last step is handed on to the player, which throws when it is
        // started.
        return std::make_unique<RecordingHapticPlayer<State>>(m_state, m_id, m_failing == Step::startPlayer);
    }
    void stop() override { m_state->record(Call::Kind::engineStopped, m_id); }

private:
    std::shared_ptr<State> m_state;
    int m_id;
    std::optional<Step> m_failing;
};

} // namespace

RecordingHapticsBackend::RecordingHapticsBackend(std::function<std::chrono::milliseconds()> clock)
    : m_state(std::make_shared<State>())
{
    // An empty function would throw when called, so it is replaced by a steady clock that counts
    // from now and is not affected by changes of the system time.
    if (!clock) {
        const auto start = std::chrono::steady_clock::now();
        clock = [start] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
        };
    }
    m_state->clock = std::move(clock);
}

RecordingHapticsBackend::~RecordingHapticsBackend() = default;

std::unique_ptr<HapticGenerator> RecordingHapticsBackend::makeGenerator(HapticGeneratorKind kind)
{
    const int id = ++m_state->generators;
    m_state->record(Call {.kind = Call::Kind::generatorMade, .id = id, .generator = kind});
    return std::make_unique<RecordingGenerator<State>>(m_state, id);
}

std::unique_ptr<HapticEngine> RecordingHapticsBackend::makeEngine()
{
    // Throws before the counter moves, so a failed attempt uses up no id.
    if (m_failing == Step::makeEngine)
        throw HapticsError("this device has no haptic engine");
    const int id = ++m_state->engines;
    m_state->record(Call::Kind::engineMade, id);
    // The engine gets a copy of the failing step: a later failAt() affects engines made after it,
    // not this one.
    return std::make_unique<RecordingEngine<State>>(m_state, id, m_failing);
}

QList<RecordingHapticsBackend::Call> RecordingHapticsBackend::calls() const
{
    return m_state->calls;
}

QList<RecordingHapticsBackend::Call> RecordingHapticsBackend::calls(Call::Kind kind) const
{
    QList<Call> matching;
    for (const Call &call : m_state->calls) {
        if (call.kind == kind)
            matching.append(call);
    }
    return matching;
}

void RecordingHapticsBackend::clear()
{
    // Only the list is emptied. Ids count on and the clock is not restarted.
    m_state->calls.clear();
}

} // namespace mivora
