#pragma once

#include "core/Export.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <exception>
#include <memory>
#include <string>

namespace mivora {

// Why a sound cannot be played.
class MIVORA_EXPORT AudioError : public std::exception
{
public:
    enum class Code { noOutputDevice, unreadableFile };

    static AudioError noOutputDevice() { return AudioError(Code::noOutputDevice, {}); }
    static AudioError unreadableFile(const QUrl &url) { return AudioError(Code::unreadableFile, url); }

    Code code() const { return m_code; }
    QUrl url() const { return m_url; }
    const char *what() const noexcept override { return m_what.c_str(); }
    // "AudioError.noOutputDevice", "AudioError.unreadableFile(url: \"file:///a.wav\")".
    QString debugDescription() const;

private:
    AudioError(Code code, QUrl url);
    Code m_code;
    QUrl m_url;
    std::string m_what;
};

// One sound file, made ready to play by a backend. It reports the end of
// playback (or a failure after it started) once through finished(). GUI thread.
class MIVORA_EXPORT SoundPlayer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~SoundPlayer() override;

    virtual void prepareToPlay() = 0;
    virtual void play() = 0;
    virtual void stop() = 0;

signals:
    void finished(bool successfully);
};

// The device's sound output. GUI thread.
class MIVORA_EXPORT AudioBackend
{
public:
    virtual ~AudioBackend();
    virtual bool hasOutputDevice() const = 0;
    // A player for the file at `url` (a local file or a "qrc:" resource).
    // Throws AudioError::unreadableFile when the file cannot be read.
    virtual std::unique_ptr<SoundPlayer> makePlayer(const QUrl &url) = 0;

    // Throws AudioError::unreadableFile unless `url` names a local file or a
    // resource that can be opened for reading.
    static void checkReadable(const QUrl &url);
};

// Qt Multimedia: QSoundEffect for WAV files, QMediaPlayer with a
// QAudioOutput for the others, on the system's default output.
class MIVORA_EXPORT MultimediaAudioBackend : public AudioBackend
{
public:
    bool hasOutputDevice() const override;
    std::unique_ptr<SoundPlayer> makePlayer(const QUrl &url) override;
};

} // namespace mivora
