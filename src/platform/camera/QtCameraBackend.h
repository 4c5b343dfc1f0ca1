#pragma once

#include "core/Export.h"
#include "platform/camera/CameraBackend.h"

#include <QPointer>

#include <atomic>
#include <memory>

class QMediaDevices;

namespace mivora {

// The device's cameras through Qt Multimedia (QMediaDevices, QCamera,
// QMediaCaptureSession, QImageCapture, QVideoSink). Qt 6.4 has no camera
// permission: access counts as authorised until a camera refuses to open
// (then denied); it is never undetermined. A camera that does not say where
// it looks counts as a back camera. Flash support is not known before a
// camera opens, so devices report none. Every use of Qt's device list (the
// looks, a camera's making) runs on the device thread, where Qt's device
// monitor is then set up and followed for the rest of the process.
class MIVORA_EXPORT QtCameraBackend : public CameraBackend
{
public:
    QtCameraBackend();
    ~QtCameraBackend() override;

    QList<CameraDevice> devices() override;
    std::optional<CameraDevice> defaultDevice() override;
    CameraAuthorizationStatus authorizationStatus() override;
    QCoro::Task<bool> requestAccess() override;
    std::unique_ptr<CameraSession> makeSession() override;

protected:
    void startWatching() override;

private:
    std::shared_ptr<std::atomic<bool>> m_denied;
    // The QMediaDevices that tells of changes; device thread.
    std::shared_ptr<QPointer<QMediaDevices>> m_watch;
};

} // namespace mivora
