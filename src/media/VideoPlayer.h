#pragma once

#include "core/Export.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace mivora {

// A player of one video source, driven from QML: a view shows it by giving it its
// VideoOutput. Identity is the object's: a new player is a new presentation.
// Destroyed, it stops at once; Qt Multimedia's own player, given an output that
// is still there, goes only with that output. GUI thread.
//     VideoOutput { id: out; Component.onCompleted: player.videoOutput = out }
//     onVisibleChanged: visible ? (player.seek(0), player.play()) : (player.pause(), player.seek(0))
class MIVORA_EXPORT VideoPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the views that play")
    Q_PROPERTY(QUrl source READ source CONSTANT)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // Milliseconds from the start.
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)

public:
    using Factory = std::function<std::unique_ptr<VideoPlayer>(const QUrl &source)>;

    explicit VideoPlayer(QUrl source, QObject *parent = nullptr);
    ~VideoPlayer() override;

    // A player for `source` from the current factory (Qt Multimedia unless replaced).
    static std::unique_ptr<VideoPlayer> make(const QUrl &source);
    // Replaces the factory (tests: players without a decoder); none restores Qt's.
    static void setFactory(Factory factory);

    QUrl source() const { return m_source; }
    virtual bool playing() const = 0;
    virtual qint64 position() const = 0;
    QObject *videoOutput() const { return m_videoOutput; }
    void setVideoOutput(QObject *output);

    Q_INVOKABLE virtual void play() = 0;
    Q_INVOKABLE virtual void pause() = 0;
    Q_INVOKABLE virtual void seek(qint64 position) = 0;

Q_SIGNALS:
    void playingChanged();
    void positionChanged();
    void videoOutputChanged();

protected:
    virtual void attachOutput(QObject *output) = 0;

private:
    QUrl m_source;
    QPointer<QObject> m_videoOutput;
};

// A player that decodes nothing: it records what it is asked (tests, previews).
class MIVORA_EXPORT RecordingVideoPlayer : public VideoPlayer
{
    Q_OBJECT

public:
    using VideoPlayer::VideoPlayer;

    bool playing() const override { return m_playing; }
    qint64 position() const override { return m_position; }
    void play() override;
    void pause() override;
    void seek(qint64 position) override;

    // "play", "pause", "seek 0", … in order.
    QStringList calls;

protected:
    void attachOutput(QObject *) override { }

private:
    bool m_playing = false;
    qint64 m_position = 0;
};

} // namespace mivora
