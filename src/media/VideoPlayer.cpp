#include "media/VideoPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace mivora {

namespace {

// Qt Multimedia's player with the default audio output.
class MultimediaVideoPlayer final : public VideoPlayer
{
public:
    explicit MultimediaVideoPlayer(const QUrl &source)
        : VideoPlayer(source)
        , m_player(new QMediaPlayer)
    {
        m_player->setAudioOutput(new QAudioOutput(m_player));
        m_player->setSource(source);
        connect(m_player, &QMediaPlayer::playbackStateChanged, this, &VideoPlayer::playingChanged);
        connect(m_player, &QMediaPlayer::positionChanged, this, &VideoPlayer::positionChanged);
    }
    ~MultimediaVideoPlayer() override
    {
        disconnect(m_player, nullptr, this, nullptr);
        m_player->stop();
        // Qt 6.4's GStreamer sink of an output that outlives the player it
        // showed is left out of the NULL state once the output leaves its
        // scene or goes ("Trying to dispose element qgstvideorenderersink…"):
        // the player, stopped, goes with the output it shows into.
        if (QObject *output = videoOutput()) {
            QObject::connect(output, &QObject::destroyed, [player = m_player] { delete player; });
        } else {
            delete m_player;
        }
    }
    bool playing() const override { return m_player->playbackState() == QMediaPlayer::PlayingState; }
    qint64 position() const override { return m_player->position(); }
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    void seek(qint64 position) override { m_player->setPosition(position); }

protected:
    void attachOutput(QObject *output) override { m_player->setVideoOutput(output); }

private:
    // Owned; see the destructor.
    QMediaPlayer *m_player;
};

VideoPlayer::Factory &videoPlayerFactory()
{
    static VideoPlayer::Factory factory;
    return factory;
}

} // namespace

VideoPlayer::VideoPlayer(QUrl source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{ }

VideoPlayer::~VideoPlayer() = default;

std::unique_ptr<VideoPlayer> VideoPlayer::make(const QUrl &source)
{
    if (const Factory &factory = videoPlayerFactory())
        return factory(source);
    return std::make_unique<MultimediaVideoPlayer>(source);
}

void VideoPlayer::setFactory(Factory factory)
{
    videoPlayerFactory() = std::move(factory);
}

void VideoPlayer::setVideoOutput(QObject *output)
{
    if (m_videoOutput == output)
        return;
    m_videoOutput = output;
    attachOutput(output);
    Q_EMIT videoOutputChanged();
}

void RecordingVideoPlayer::play()
{
    calls.append(QStringLiteral("play"));
    if (!m_playing) {
        m_playing = true;
        Q_EMIT playingChanged();
    }
}

void RecordingVideoPlayer::pause()
{
    calls.append(QStringLiteral("pause"));
    if (m_playing) {
        m_playing = false;
        Q_EMIT playingChanged();
    }
}

void RecordingVideoPlayer::seek(qint64 position)
{
    calls.append(QStringLiteral("seek %1").arg(position));
    if (m_position != position) {
        m_position = position;
        Q_EMIT positionChanged();
    }
}

} // namespace mivora

#include "moc_VideoPlayer.cpp"
