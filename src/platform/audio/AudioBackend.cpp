/*
 * Plays sound files through Qt Multimedia. The backend first opens the file to prove it readable,
 * then picks a player by the path's suffix. Both players load their source at construction and
 * share one protocol: play() sets m_started, stop() clears it, and finished() is emitted only
 * while it is set, so a stopped sound reports nothing.
 */
#include "platform/audio/AudioBackend.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>

#include <utility>

namespace mivora {

namespace {

// A WAV file through QSoundEffect, which loads it in the background.
class EffectPlayer : public SoundPlayer
{
public:
    explicit EffectPlayer(const QUrl &url)
    {
        connect(&m_effect, &QSoundEffect::playingChanged, this, [this] {
            if (!m_effect.isPlaying() && m_started)
                end(true);
        });
        connect(&m_effect, &QSoundEffect::statusChanged, this, [this] {
            if (m_effect.status() == QSoundEffect::Error && m_started)
                end(false);
        });
        // The source is set after the signals are connected, so no status change during loading is
        // missed.
        m_effect.setSource(url);
    }
    void prepareToPlay() override { }
    void play() override
    {
        m_started = true;
        m_effect.play();
    }
    void stop() override
    {
        // Cleared before the effect stops; otherwise playingChanged would report the stop as a
        // successful end.
        m_started = false;
        m_effect.stop();
    }

private:
    void end(bool successfully)
    {
        // Cleared before the signal, so a receiver that calls play() again keeps its new flag.
        m_started = false;
        emit finished(successfully);
    }

    QSoundEffect m_effect;
    bool m_started = false;
};

// Any other format through QMediaPlayer.
class MediaPlayer : public SoundPlayer
{
public:
    explicit MediaPlayer(const QUrl &url)
    {
        m_player.setAudioOutput(&m_output);
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia)
                end(true);
            else if (status == QMediaPlayer::InvalidMedia)
                end(false);
        });
        connect(&m_player, &QMediaPlayer::errorOccurred, this, [this] { end(false); });
        m_player.setSource(url);
    }
    void prepareToPlay() override { }
    void play() override
    {
        m_started = true;
        m_player.play();
    }
    void stop() override
    {
        m_started = false;
        m_player.stop();
    }

private:
    void end(bool successfully)
    {
        // One failure can arrive both as InvalidMedia and as errorOccurred; the exchange lets only
        // the first through.
        if (!std::exchange(m_started, false))
            return;
        emit finished(successfully);
    }

    // Declared before the player, which holds a plain pointer to it, so it is destroyed after the
    // player.
    QAudioOutput m_output;
    QMediaPlayer m_player;
    bool m_started = false;
};

QString localPath(const QUrl &url)
{
    // QFile wants the colon form: "qrc:/sounds/a.wav" becomes ":/sounds/a.wav". Other non-file
    // schemes give an empty path, which checkReadable refuses.
    if (url.scheme() == QLatin1String("qrc"))
        return u':' + url.path();
    if (url.isLocalFile())
        return url.toLocalFile();
    return {};
}

} // namespace

// The text is built last because debugDescription() reads the code and URL; storing it keeps the
// pointer from what() valid while the error lives.
AudioError::AudioError(Code code, QUrl url)
    : m_code(code)
    , m_url(std::move(url))
    , m_what(debugDescription().toStdString())
{ }

QString AudioError::debugDescription() const
{
    switch (m_code) {
    case Code::noOutputDevice:
        return QStringLiteral("AudioError.noOutputDevice");
    case Code::unreadableFile:
        return QStringLiteral("AudioError.unreadableFile(url: \"%1\")").arg(m_url.toString());
    }
    return {};
}

SoundPlayer::~SoundPlayer() = default;
AudioBackend::~AudioBackend() = default;

void AudioBackend::checkReadable(const QUrl &url)
{
    const QString path = localPath(url);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw AudioError::unreadableFile(url);
}

bool MultimediaAudioBackend::hasOutputDevice() const
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

std::unique_ptr<SoundPlayer> MultimediaAudioBackend::makePlayer(const QUrl &url)
{
    checkReadable(url);
    // The suffix alone decides, in either case: "A.WAV" gets the effect player whatever its
    // contents.
    if (url.path().endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
        return std::make_unique<EffectPlayer>(url);
    return std::make_unique<MediaPlayer>(url);
}

} // namespace mivora

#include "moc_AudioBackend.cpp"
