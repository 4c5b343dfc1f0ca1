/*
 * Hands out players that make no sound and write every request into one list, tagged with the
 * player's number. The backend and its players share that list through a shared pointer, so a
 * player that outlives the backend can still record its release. Players are also tracked by weak
 * pointers, which lets a sound be ended from outside and the living be counted.
 */
#include "platform/audio/RecordingAudioBackend.h"

#include <QHash>

namespace mivora {

struct RecordingAudioBackend::State
{
    QList<Call> calls;
    QHash<int, QPointer<SoundPlayer>> players;
    int made = 0;
};

namespace {

// The backend's State is private, so this class cannot name it; makePlayer(), a member, hands it
// in as the template argument.
template<class State> class RecordingSoundPlayer : public SoundPlayer
{
public:
    RecordingSoundPlayer(std::shared_ptr<State> state, int id, QUrl url)
        : m_state(std::move(state))
        , m_id(id)
        , m_url(std::move(url))
    { }
    ~RecordingSoundPlayer() override { record(RecordingAudioBackend::Call::Kind::released); }
    void prepareToPlay() override { record(RecordingAudioBackend::Call::Kind::prepared); }
    void play() override { record(RecordingAudioBackend::Call::Kind::played); }
    void stop() override { record(RecordingAudioBackend::Call::Kind::stopped); }

private:
    void record(RecordingAudioBackend::Call::Kind kind) { m_state->calls.append({kind, m_id, m_url}); }

    std::shared_ptr<State> m_state;
    int m_id;
    QUrl m_url;
};

} // namespace

RecordingAudioBackend::RecordingAudioBackend()
    : m_state(std::make_shared<State>())
{ }

RecordingAudioBackend::~RecordingAudioBackend() = default;

std::unique_ptr<SoundPlayer> RecordingAudioBackend::makePlayer(const QUrl &url)
{
    // Comes first, so that a throw here uses up no number and records no call.
    checkReadable(url);
    const int id = ++m_state->made;
    auto player = std::make_unique<RecordingSoundPlayer<State>>(m_state, id, url);
    m_state->players.insert(id, player.get());
    m_state->calls.append({Call::Kind::made, id, url});
    return player;
}

QList<RecordingAudioBackend::Call> RecordingAudioBackend::calls() const
{
    return m_state->calls;
}

// Numbers and players stay: after two players, the next is still 3.
void RecordingAudioBackend::clear()
{
    m_state->calls.clear();
}

void RecordingAudioBackend::finish(int id, bool successfully)
{
    // An unknown number and a destroyed player both give null here.
    if (SoundPlayer *player = m_state->players.value(id))
        emit player->finished(successfully);
}

int RecordingAudioBackend::livePlayers() const
{
    int live = 0;
    for (const QPointer<SoundPlayer> &player : std::as_const(m_state->players))
        live += player ? 1 : 0;
    return live;
}

} // namespace mivora
