#pragma once

#include "core/Export.h"
#include "platform/camera/CameraBackend.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <memory>
#include <optional>

namespace mivora {

// A scripted camera for tests and the demo: devices, the access status and
// the answer to the access question (or a question left open until
// answerAccess()), test-card frames, capture results and their delay, and a
// failure at one configuration step. Records what its sessions were asked to
// do. Scripting calls on the GUI thread; the log may be read on any thread.
class MIVORA_EXPORT FakeCameraBackend : public QObject, public CameraBackend
{
    Q_OBJECT

public:
    enum class Step { makeInput, addInput, addPhotoOutput, addVideoOutput };

    FakeCameraBackend();
    ~FakeCameraBackend() override;

    // A back and a front camera, the back one with a flash.
    static QList<CameraDevice> phoneDevices();

    // Each change is told to the backend's watches, as a system tells of a
    // camera plugged in or out.
    void setDevices(QList<CameraDevice> devices);
    void setDefaultDevice(std::optional<CameraDevice> device);
    void setAuthorizationStatus(CameraAuthorizationStatus status);
    // What requestAccess() answers (the status becomes authorized or denied);
    // none leaves every question open until answerAccess().
    void setAccessAnswer(std::optional<bool> answer);
    // Answers the questions still open.
    void answerAccess(bool granted);
    int openAccessQuestions() const;

    // Holds every devices() and defaultDevice() call, as a system's device
    // probe takes its time, until releaseDeviceProbes(). A call held on the
    // GUI thread gives up after a few seconds, so that a test fails rather
    // than hangs; guiThreadProbes() counts the calls made there while held.
    // The backend's end releases them.
    void holdDeviceProbes();
    void releaseDeviceProbes();
    int guiThreadProbes() const;

    // From now on configuration fails at `step` (none: nothing fails).
    void failAt(std::optional<Step> step);
    // What the next captures give: a photo of the test card with this EXIF
    // orientation, or the error with this description.
    void setCapturePhoto(int exifOrientation);
    void setCaptureError(QString description);
    // How long a capture takes (on the session's thread); none holds every
    // capture until finishCaptures().
    void setCaptureDelay(std::optional<std::chrono::milliseconds> delay);
    void finishCaptures();

    // The frames running sessions send: size and rate (0: none by themselves).
    void setFrames(QSize size, double framesPerSecond);
    QSize frameSize() const;
    // Sends one frame to every running session's handler, on this thread.
    void sendFrame();
    // The test card of `size`: colour bars over a grey ground, an arrow up
    // at the top (so mirroring and turning show).
    static QImage testCard(QSize size);

    // What the sessions did, in order: "begin", "commit", "input <id>",
    // "add input <id>", "remove inputs", "add photo output", "add video
    // output", "max dimensions WxH", "mirrored true|false", "start", "stop",
    // "capture <serial>", "session made", "session gone".
    QStringList log() const;
    void clearLog();
    // The settings of each capture, in order.
    QList<CapturePhotoSettings> captures() const;
    int sessionCount() const;

    QList<CameraDevice> devices() override;
    std::optional<CameraDevice> defaultDevice() override;
    CameraAuthorizationStatus authorizationStatus() override;
    QCoro::Task<bool> requestAccess() override;
    std::unique_ptr<CameraSession> makeSession() override;

    struct State;

signals:
    void accessAnswered(bool granted);

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<QThread> m_frameThread;
};

} // namespace mivora
