#pragma once

#include "core/Export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

class QThread;

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace mivora {

// Where a camera looks. A camera that does not say counts as a back camera.
enum class CameraPosition { back, front };

// The answer to "may this app use the camera?".
enum class CameraAuthorizationStatus { notDetermined, restricted, denied, authorized };

// The rotation a capture connection gives its pictures, numbered as the mobile
// platforms number it.
enum class VideoOrientation { portrait = 1, portraitUpsideDown = 2, landscapeRight = 3, landscapeLeft = 4 };

enum class FlashMode { off, on, auto_ };

// One camera of the device. Two values name the same camera when their ids are equal.
struct CameraDevice
{
    QByteArray id;
    QString localizedName;
    CameraPosition position = CameraPosition::back;
    bool hasFlash = false;
    bool isConnected = true;
    bool isSuspended = false;
    // The largest photo sizes the camera's active format can deliver.
    QList<QSize> supportedMaxPhotoDimensions;

    bool operator==(const CameraDevice &) const = default;
};

// A backend's failure (a device that cannot be opened, a capture that failed);
// the text is its localised description.
class MIVORA_EXPORT CameraBackendError : public std::exception
{
public:
    explicit CameraBackendError(QString description);
    QString localizedDescription() const { return m_description; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_description;
    std::string m_what;
};

// The settings of one still capture. Each capture gets its own, told apart by
// `serial` (counted from 1 per process).
struct CapturePhotoSettings
{
    quint64 serial = 0;
    bool jpeg = false; // JPEG codec; otherwise the output's default format
    FlashMode flashMode = FlashMode::off;
    bool highResolution = false;
    bool prioritizeSpeed = false;
    std::optional<QSize> maxPhotoDimensions;
    // The photo connection's new orientation; none leaves it as it is.
    std::optional<VideoOrientation> videoOrientation;
};

// A captured photo: JPEG data whose EXIF orientation tells how to show it.
struct Photo
{
    QByteArray fileData;
};

// The outcome of one capture: the photo or the backend's error.
using CaptureResult = std::variant<Photo, CameraBackendError>;

// A device opened as a session's camera input.
class MIVORA_EXPORT CameraInput
{
public:
    explicit CameraInput(CameraDevice device)
        : m_device(std::move(device))
    { }
    virtual ~CameraInput();
    const CameraDevice &device() const { return m_device; }

private:
    CameraDevice m_device;
};

// One capture session: a camera input, a photo output and a frame output.
// Made and used only on one thread, the owner's session queue (every call
// below, and its destruction). Frames reach the frame handler on another
// thread; capture results reach their completion on any thread, exactly once.
class MIVORA_EXPORT CameraSession
{
public:
    using FrameHandler = std::function<void(const QImage &frame)>;
    using CaptureCompletion = std::function<void(CaptureResult result)>;

    virtual ~CameraSession();

    virtual void beginConfiguration() = 0;
    virtual void commitConfiguration() = 0;

    // Opens `device` as an input. Throws CameraBackendError when it cannot.
    virtual std::shared_ptr<CameraInput> makeInput(const CameraDevice &device) = 0;
    virtual bool canAddInput(const CameraInput &input) = 0;
    virtual void addInput(std::shared_ptr<CameraInput> input) = 0;
    // The ids of the devices whose inputs the session holds.
    virtual QList<QByteArray> inputDeviceIds() const = 0;
    virtual void removeInputs() = 0;

    virtual bool canAddPhotoOutput() = 0;
    virtual void addPhotoOutput() = 0;
    virtual bool canAddVideoOutput() = 0;
    // Frames go to `handler` from now on, on the frame thread.
    virtual void addVideoOutput(FrameHandler handler) = 0;

    virtual bool photoOutputSupportsJpeg() const = 0;
    virtual void setMaxPhotoDimensions(QSize size) = 0;
    // Whether the frame connection can mirror, and mirroring it.
    virtual bool supportsVideoMirroring() const = 0;
    virtual void setVideoMirrored(bool mirrored) = 0;
    // Whether the photo connection can be turned.
    virtual bool supportsPhotoOrientation() const = 0;

    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
    virtual bool isRunning() const = 0;

    // One still capture with `settings`.
    virtual void capturePhoto(const CapturePhotoSettings &settings, CaptureCompletion completion) = 0;
};

// The device's cameras. The library takes its backend from the dependency
// container (keys::cameraBackend); tests and the demo register a fake there.
// authorizationStatus() and requestAccess() on the GUI thread; makeSession()
// on a session queue, which then owns the session. devices(),
// defaultDevice() and lookUp() only on the device thread
// (camera::onDeviceThread): the first look in a process may take long (the
// system probes its cameras), and what it sets up to follow the devices
// stays on that thread, which lives as long as the application object.
class MIVORA_EXPORT CameraBackend
{
public:
    CameraBackend();
    virtual ~CameraBackend();
    virtual QList<CameraDevice> devices() = 0;
    // The system's default camera, if there is one.
    virtual std::optional<CameraDevice> defaultDevice() = 0;
    virtual CameraAuthorizationStatus authorizationStatus() = 0;
    // Asks for access; completes with the answer.
    virtual QCoro::Task<bool> requestAccess() = 0;
    virtual std::unique_ptr<CameraSession> makeSession() = 0;

    // What a look at the devices finds.
    struct Found
    {
        QList<CameraDevice> devices;
        std::optional<CameraDevice> defaultDevice;
    };
    // devices() and defaultDevice(), after starting to follow the system's
    // devices (startWatching(), on the first look). Device thread.
    Found lookUp();
    // Calls `changed` on the device thread each time the devices may have
    // changed, until the returned handle goes. Any thread.
    std::shared_ptr<void> watchDevices(std::function<void()> changed);

protected:
    // Tells every watch, on the device thread. Any thread.
    void devicesChanged();
    // What tells every watch, for a backend's own callbacks; it may outlive the backend.
    std::function<void()> changeNotifier() const;
    // Starts following the system's devices, telling devicesChanged(); on the
    // device thread, once, before the first look.
    virtual void startWatching() { }

private:
    struct Watches;
    std::shared_ptr<Watches> m_watches;
};

namespace camera {
// Queues `task` on the device thread ("camera devices"), one thread for every
// backend's device work, made on first use and ended (its queued tasks run)
// when the application object goes. False, and nothing runs, without an
// application object or once the thread has ended. Any thread.
MIVORA_EXPORT bool onDeviceThread(std::function<void()> task);
// Runs `task` on the device thread and waits for it; false as onDeviceThread().
// Never on the device thread itself.
MIVORA_EXPORT bool runOnDeviceThread(const std::function<void()> &task);
// The device thread; null before its first use and after it ended.
MIVORA_EXPORT QThread *deviceThread();

// `image` encoded as JPEG data that carries `exifOrientation` (1 to 8) in an
// EXIF block; empty when it cannot be encoded. Any thread.
MIVORA_EXPORT QByteArray jpegWithOrientation(const QImage &image, int exifOrientation, int quality = 90);
} // namespace camera

} // namespace mivora
