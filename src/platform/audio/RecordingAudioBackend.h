#pragma once

#include "core/Export.h"
#include "platform/audio/AudioBackend.h"

#include <QList>
#include <QPointer>

namespace mivora {

// A backend for tests: records what its players are asked to do, in order,
// and ends a sound on request. Files are checked as the real backend checks
// them. GUI thread.
class MIVORA_EXPORT RecordingAudioBackend : public AudioBackend
{
public:
    struct Call
    {
        enum class Kind { made, prepared, played, stopped, released };
        Kind kind;
        int player; // counted from 1 in order of making
        QUrl url;
        bool operator==(const Call &) const = default;
    };

    RecordingAudioBackend();
    ~RecordingAudioBackend() override;

    bool hasOutputDevice() const override { return m_hasOutputDevice; }
    void setHasOutputDevice(bool has) { m_hasOutputDevice = has; }
    std::unique_ptr<SoundPlayer> makePlayer(const QUrl &url) override;

    QList<Call> calls() const;
    void clear();
    // Player `id` reports the end of its sound (it need not be playing, nor alive).
    void finish(int id, bool successfully = true);
    // How many players exist now.
    int livePlayers() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    bool m_hasOutputDevice = true;
};

} // namespace mivora
