#pragma once

#include "core/Export.h"
#include "core/di/Container.h"
#include "media/Audio.h"
#include "media/Feedback.h"
#include "platform/audio/AudioBackend.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace mivora {

// Plays one sound at a time through the container's audio backend
// (keys::audioBackend): a new sound stops and releases the current one first.
// In QML `AudioPlayer {}` makes another, independent player; views reach
// theirs through the environment (Media.audioPlayer). GUI thread only.
class MIVORA_EXPORT AudioPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AudioPlayer(QObject *parent = nullptr);
    ~AudioPlayer() override;

    // The process's player, made on first use (GUI thread); never destroyed.
    static AudioPlayer *shared();

    // Stops and releases the current sound, then makes a player for `audio`
    // and starts it one queued turn later (if this object is still there and
    // that player still its current one). Throws AudioError when there is no output device or
    // the file cannot be read; nothing plays then.
    void play(const Audio &audio);

    // Whether a sound is held (from play() until its end or the next play()).
    bool isHolding() const { return m_player != nullptr; }

private:
    // A player's end of playback: releases it if it is still the current one.
    void finished(SoundPlayer *player);

    std::unique_ptr<SoundPlayer> m_player;
};

// Plays a sound once through an audio player: the one given, else the
// environment default (AudioPlayer::shared()). A failure prints
// "Error playing audio" and the error, both in debug form, on the console;
// perform() moves to the GUI thread, never throws and completes once the sound
// is handed to the player there.
class MIVORA_EXPORT AudioFeedback : public Feedback
{
public:
    explicit AudioFeedback(Audio audio, QPointer<AudioPlayer> player = nullptr)
        : m_audio(std::move(audio))
        , m_player(std::move(player))
    { }
    const Audio &audio() const { return m_audio; }
    QCoro::Task<> perform(CancellationToken token) const override;

    // What perform() does, for a player at hand.
    static void playReporting(AudioPlayer *player, const Audio &audio);

private:
    Audio m_audio;
    QPointer<AudioPlayer> m_player;
};

namespace keys {
// The device's sound output (singleton): Qt Multimedia by default.
MIVORA_EXPORT Factory<std::shared_ptr<AudioBackend>> audioBackend(Container &container = Container::shared());
} // namespace keys

} // namespace mivora
