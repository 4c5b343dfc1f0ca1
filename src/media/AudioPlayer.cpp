/*
 * Plays one sound at a time and offers the same as a feedback that reports errors instead of
 * throwing. play() drops the old sound, gets a new one from the backend and queues its start; the
 * end of playback comes back through finished(), also queued. Each queued step checks that its
 * objects still exist.
 */
#include "media/AudioPlayer.h"

#include "core/Console.h"
#include "core/MainThread.h"

#include <QCoreApplication>

namespace mivora {

AudioPlayer::AudioPlayer(QObject *parent)
    : QObject(parent)
{ }

AudioPlayer::~AudioPlayer() = default;

AudioPlayer *AudioPlayer::shared()
{
    // Whichever thread makes the player, it is moved to the application's thread, where its queued
    // work belongs.
    static AudioPlayer *player = [] {
        auto *made = new AudioPlayer;
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return player;
}

void AudioPlayer::play(const Audio &audio)
{
    // Released before anything below can throw, so a failed play() leaves no old sound running.
    if (m_player) {
        m_player->stop();
        m_player.reset();
    }
    const std::shared_ptr<AudioBackend> backend = keys::audioBackend()();
    if (!backend || !backend->hasOutputDevice())
        throw AudioError::noOutputDevice();
    m_player = backend->makePlayer(audio.url());
    SoundPlayer *player = m_player.get();
    connect(player, &SoundPlayer::finished, this, [this, player] {
        // Later: the player may be in the middle of its own signal.
        const QPointer<AudioPlayer> self(this);
        const QPointer<SoundPlayer> ended(player);
        runOnMain([self, ended] {
            if (self && ended)
                self->finished(ended);
        });
    });
    player->prepareToPlay();
    // Started only while it is still the current sound: one replaced before
    // its turn never plays, and the next is started once.
    const QPointer<AudioPlayer> self(this);
    const QPointer<SoundPlayer> made(player);
    runOnMain([self, made] {
        // If play(A) and play(B) come in one turn, A's queued start finds B current and does
        // nothing.
        if (self && made && self->m_player.get() == made)
            made->play();
    });
}

void AudioPlayer::finished(SoundPlayer *player)
{
    // A late end signal from a replaced sound must not stop its successor.
    if (m_player.get() != player)
        return;
    m_player->stop();
    m_player.reset();
}

void AudioFeedback::playReporting(AudioPlayer *player, const Audio &audio)
{
    try {
        (player ? player : AudioPlayer::shared())->play(audio);
    } catch (const AudioError &error) {
        console::print(QStringLiteral("\"Error playing audio\" ") + error.debugDescription());
    } catch (const std::exception &error) {
        console::print(QStringLiteral("\"Error playing audio\" ") + QString::fromUtf8(error.what()));
    }
}

namespace {

// Takes its arguments by value, so they outlive the feedback while the coroutine waits for the GUI
// thread.
QCoro::Task<> handOver(QPointer<AudioPlayer> player, Audio audio)
{
    // Players are GUI-thread objects.
    co_await ToGuiThread();
    AudioFeedback::playReporting(player, audio);
}

} // namespace

QCoro::Task<> AudioFeedback::perform(CancellationToken) const
{
    return handOver(m_player, m_audio);
}

AnyFeedback AnyFeedback::audio(const Audio &audio)
{
    return AnyFeedback(AudioFeedback(audio));
}

Factory<std::shared_ptr<AudioBackend>> keys::audioBackend(Container &container)
{
    return container
        .makeFactory<std::shared_ptr<AudioBackend>>(__func__,
            [] { return std::shared_ptr<AudioBackend>(std::make_shared<MultimediaAudioBackend>()); })
        .singleton();
}

} // namespace mivora

#include "moc_AudioPlayer.cpp"
