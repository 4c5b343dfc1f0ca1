#pragma once

#include "core/Export.h"
#include "media/Camera.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace mivora {

// What the camera screen does by itself: ask for camera access when it needs
// it (off: only access already granted counts), and flash and knock when Take
// Photo succeeds. Both on by default. Value type `cameraViewOptions` in QML.
struct MIVORA_EXPORT CameraViewOptions
{
    Q_GADGET
    QML_VALUE_TYPE(cameraViewOptions)
    Q_PROPERTY(bool automaticallyRequestAuthorization MEMBER automaticallyRequestAuthorization)
    Q_PROPERTY(bool isTakePictureFeedbackEnabled MEMBER isTakePictureFeedbackEnabled)

public:
    bool automaticallyRequestAuthorization = true;
    bool isTakePictureFeedbackEnabled = true;

    static CameraViewOptions default_() { return {}; }
    bool operator==(const CameraViewOptions &) const = default;
};

// The logic of the camera screen (CameraView.qml): owns one Camera (from the
// container's backend) for its life, probes availability when the screen
// appears, starts the preview, and runs the controls: close, take, send,
// switch and retake. Destroying it stops the camera and releases the device.
// GUI thread.
class MIVORA_EXPORT CameraViewController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool sheetPresented READ sheetPresented NOTIFY sheetPresentedChanged)
    Q_PROPERTY(bool capturePending READ capturePending NOTIFY capturePendingChanged)
    Q_PROPERTY(bool hasCapturedImage READ hasCapturedImage NOTIFY capturedImageChanged)
    Q_PROPERTY(QImage capturedImage READ capturedImage NOTIFY capturedImageChanged)
    // What the viewfinder shows until the next frame: the photo of the
    // capture action, else nothing.
    Q_PROPERTY(QImage stillImage READ stillImage NOTIFY stillImageChanged)
    Q_PROPERTY(QObject *frames READ frames CONSTANT)
    Q_PROPERTY(mivora::CameraViewOptions options READ options WRITE setOptions NOTIFY optionsChanged)

public:
    enum class State { Starting, Live, Unavailable, Captured };
    Q_ENUM(State)

    explicit CameraViewController(QObject *parent = nullptr);
    ~CameraViewController() override;

    State state() const { return m_state; }
    bool sheetPresented() const { return m_sheetPresented; }
    bool capturePending() const { return m_capturePending; }
    bool hasCapturedImage() const { return !m_capturedImage.isNull(); }
    QImage capturedImage() const { return m_capturedImage; }
    QImage stillImage() const { return m_stillImage; }
    QObject *frames() const { return m_frames.get(); }
    Camera &camera() { return *m_camera; }
    CameraViewOptions options() const { return m_options; }
    void setOptions(const CameraViewOptions &options);

    // The screen appeared: probe availability and start the preview (once
    // the camera's first look at the devices has ended).
    Q_INVOKABLE void appear();
    // Close: stops the camera and asks the presenter to close the screen.
    Q_INVOKABLE void close();
    // Take Photo (ignored while a capture is pending).
    Q_INVOKABLE void take();
    // Send Photo: hands the captured photo to photoSent(); the screen stays.
    Q_INVOKABLE void send();
    // Switch Camera without a photo, Retake with one.
    Q_INVOKABLE void switchOrRetake();
    // The unavailable sheet was closed (or asked to retry): start the
    // camera when it can be used now, else close the screen.
    Q_INVOKABLE void sheetDismissed();
    // The screen's capture action (Environment.takePicture inside it): a
    // photo without feedback, camera left running.
    Q_INVOKABLE void capturePicture();

    // Whether the app may use the camera, asking when undecided (unless the
    // options say not to).
    QCoro::Task<bool> cameraAccessGranted();
    // A camera source exists and access is granted.
    QCoro::Task<bool> cameraAvailable();

    // The tasks behind the invokables, for callers that wait.
    QCoro::Task<> runPreview();
    QCoro::Task<> runAvailabilityCheck();
    QCoro::Task<> runTake();
    QCoro::Task<> runSheetDismissed();
    QCoro::Task<> runCapturePicture();

signals:
    void stateChanged();
    void sheetPresentedChanged();
    void capturePendingChanged();
    void capturedImageChanged();
    void stillImageChanged();
    void optionsChanged();
    // Sent Photo: the upright photo, every time Send is pressed.
    void photoSent(const QImage &image);
    // The screen should close (the presenter's business).
    void dismissRequested();

private:
    bool hasCameraSource() const;
    void setState(State state);
    void setSheetPresented(bool presented);
    void setCapturePending(bool pending);
    void setCapturedImage(const QImage &image);
    void goLive();

    std::unique_ptr<Camera> m_camera;
    std::shared_ptr<FrameMailbox> m_frames;
    CameraViewOptions m_options;
    State m_state = State::Starting;
    bool m_sheetPresented = false;
    bool m_capturePending = false;
    QImage m_capturedImage;
    QImage m_stillImage;
};

} // namespace mivora
