#pragma once

#include "core/Error.h"
#include "core/Export.h"
#include "core/di/Container.h"
#include "platform/camera/CameraBackend.h"
#include "ui/OrientationManager.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

namespace mivora {

class SerialQueue;

// Why a capture could not be made.
class MIVORA_EXPORT CameraError : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    enum class Code {
        missingPhotoOutput, // asked before the session was configured (or after the camera went)
        missingVideoOutput,
        captureInProgress, // another capture is still pending
    };
    explicit CameraError(Code code);
    Code code() const { return m_code; }
    bool operator==(const CameraError &other) const { return m_code == other.m_code; }

private:
    Code m_code;
};

// The newest camera frame, for one reader. Frames are posted on the frame
// thread and only the latest is kept: a slow reader never makes frames pile
// up. Frames posted before the first reader (open()) are dropped. The reader
// is told by frameAvailable() (once per frame it has not yet taken) and takes
// the frame on the GUI thread. Frames are converted into a format ready for
// drawing on the posting thread.
class MIVORA_EXPORT FrameMailbox : public QObject
{
    Q_OBJECT

public:
    FrameMailbox();
    // Starts keeping frames. Any thread.
    void open();
    bool isOpen() const;
    // Keeps `frame` in place of the one not yet taken. Any thread.
    void post(const QImage &frame);
    // The reader's picture size in pixels: frames are cut to its aspect ratio
    // (centred) and scaled down to it, never up, as they are posted. Empty:
    // frames are kept as they come. Any thread.
    void setViewportSize(QSize pixels);
    // The newest frame, once; a null image when none came since the last take.
    QImage take();
    // Frames posted so far (kept or not) and frames replaced before being taken.
    quint64 postedCount() const;
    quint64 replacedCount() const;

signals:
    void frameAvailable();

private:
    mutable QMutex m_mutex;
    QImage m_frame;
    QSize m_viewport;
    bool m_open = false;
    bool m_told = false;
    quint64 m_posted = 0;
    quint64 m_replaced = 0;
};

// The camera the camera screen drives: picks a device, asks for access, sets
// up a capture session with a photo output and a frame output, sends live
// frames to its preview mailbox, takes one photo at a time and switches
// between the back and the front camera. Session work runs on one serial
// queue of its own ("session queue"); frames arrive on another thread.
// Progress and failures are logged on "mivora.camera".
// The camera never asks the backend for its devices on the GUI thread: it
// looks on the device thread (camera::onDeviceThread) when it is made and
// each time the backend tells of a change, and keeps what it found. The
// first look may take long (a system probes its cameras then):
// captureDevice() is set from it once devicesProbed(), and until then the
// session queue waits (start() with it).
// Every call on the GUI thread. Destroying the camera stops the session,
// releases the device and fails a pending capture.
class MIVORA_EXPORT Camera : public QObject
{
    Q_OBJECT

public:
    // With no backend, the container's (keys::cameraBackend).
    explicit Camera(std::shared_ptr<CameraBackend> backend = nullptr, QObject *parent = nullptr);
    ~Camera() override;

    CameraBackend &backend() const { return *m_backend; }

    // The backend's cameras, in its order, as last looked up (none before
    // devicesProbed()); those looking back, and forward.
    QList<CameraDevice> allCaptureDevices() const { return m_devices; }
    QList<CameraDevice> backCaptureDevices() const;
    QList<CameraDevice> frontCaptureDevices() const;
    // The first back and the first front camera, of those connected and not suspended.
    QList<CameraDevice> availableCaptureDevices() const;
    bool isUsingFrontCaptureDevice() const;
    // The backend's default camera, as last looked up.
    const std::optional<CameraDevice> &defaultCaptureDevice() const { return m_defaultDevice; }

    // The first look at the devices has ended (devicesProbedChanged() tells).
    bool devicesProbed() const { return m_probed; }
    const std::optional<CameraDevice> &captureDevice() const { return m_captureDevice; }
    // Logs the new device and hands it to the session (none: nothing happens).
    void setCaptureDevice(std::optional<CameraDevice> device);

    bool isCaptureSessionConfigured() const { return m_configured.load(); }

    // Whether the app may use the camera; asks when not yet decided, holding
    // the session queue until the answer.
    QCoro::Task<bool> checkAuthorization();
    // Access check, configuration (once it succeeds) and session start.
    QCoro::Task<> start();
    // Stops a configured, running session.
    void stop();
    // Moves to the next available camera (the default one when the current
    // one is not among them).
    void switchCaptureDevice();
    // One still capture. Throws CameraError::missingPhotoOutput before a
    // configuration succeeded, CameraError::captureInProgress while another
    // capture is pending, and the backend's CameraBackendError when the
    // capture fails. Completes exactly once, also when the camera goes.
    QCoro::Task<Photo> takePhoto();
    bool isCapturePending() const { return m_pending != nullptr; }

    // The preview frames; made (and opened) on first call.
    std::shared_ptr<FrameMailbox> previewStream();

    // The smallest size by pixel count (the first of equals); none for an empty list.
    static std::optional<QSize> smallestDimensions(const QList<QSize> &sizes);
    // The connection orientation for a device orientation (the screen's
    // when the device's is unknown); none leaves the connection as it is.
    static std::optional<VideoOrientation> videoOrientation(DeviceOrientation device, DeviceOrientation screen);

    struct CaptureSlot;

signals:
    void devicesProbedChanged();
    // A later look found the devices changed.
    void devicesChanged();

private:
    void devicesFound(const CameraBackend::Found &found);
    // The first back and the first front camera of `devices`, as availableCaptureDevices().
    static QList<CameraDevice> availableOf(const QList<CameraDevice> &devices);
    static bool isFront(const QList<CameraDevice> &devices, const CameraDevice &device);

    // Session queue only.
    bool configureCaptureSession(const std::optional<CameraDevice> &device, bool front);
    void updateSessionForCaptureDevice(const CameraDevice &device, bool front);
    void updateVideoOutputConnection(bool front);
    std::shared_ptr<CameraInput> deviceInputFor(const std::optional<CameraDevice> &device);
    CapturePhotoSettings photoSettings(std::optional<VideoOrientation> orientation);
    CameraSession &session();

    void deliver(const std::shared_ptr<CaptureSlot> &slot, CaptureResult result);

    std::shared_ptr<CameraBackend> m_backend;
    std::shared_ptr<OrientationManager> m_orientation;
    QList<CameraDevice> m_devices;
    std::optional<CameraDevice> m_defaultDevice;
    std::shared_ptr<void> m_deviceWatch;
    std::optional<CameraDevice> m_captureDevice;
    std::shared_ptr<FrameMailbox> m_mailbox;
    std::shared_ptr<CaptureSlot> m_pending;
    std::atomic<bool> m_configured = false;
    std::atomic<bool> m_hasPhotoOutput = false;
    std::atomic<bool> m_ending = false;
    bool m_probed = false;
    // Session queue only.
    // The device the session takes, and whether it looks forward.
    std::optional<CameraDevice> m_sessionDevice;
    bool m_sessionFront = false;
    std::unique_ptr<CameraSession> m_session;
    std::shared_ptr<CameraInput> m_deviceInput;
    bool m_hasVideoOutput = false;
    // Last: destroyed first, so its tasks never outlive the fields above.
    std::unique_ptr<SerialQueue> m_queue;
};

namespace keys {
// The device's cameras (singleton): Qt Multimedia by default.
MIVORA_EXPORT Factory<std::shared_ptr<CameraBackend>> cameraBackend(Container &container = Container::shared());
} // namespace keys

} // namespace mivora
