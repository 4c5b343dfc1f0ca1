/*
 * Drives the camera screen as a small state machine over one Camera, with coroutines that wait for
 * access, session start and photos. appear() waits for the first device look, then starts two
 * independent tasks, one deciding on the sheet and one starting the preview. Taking a photo stores
 * it as the captured image, which moves the state to Captured; clearing it moves the state back to
 * Live. Members are touched after a co_await only once a QPointer to the controller has been
 * checked.
 */
#include "media/CameraViewController.h"

#include "core/Console.h"
#include "media/Feedback.h"
#include "media/HapticStyle.h"
#include "ui/Images.h"

namespace mivora {

// m_frames is initialised from m_camera, so m_camera must stay declared first. Asking for the
// stream here also opens the mailbox, so frames are kept from the first one posted.
CameraViewController::CameraViewController(QObject *parent)
    : QObject(parent)
    , m_camera(std::make_unique<Camera>())
    , m_frames(m_camera->previewStream())
{ }

CameraViewController::~CameraViewController() = default;

bool CameraViewController::hasCameraSource() const
{
    // Either source is enough. Both are empty until the first device look ends, so an earlier call
    // gives false even on a device with a camera.
    return !m_camera->allCaptureDevices().isEmpty() || m_camera->defaultCaptureDevice().has_value();
}

QCoro::Task<bool> CameraViewController::cameraAccessGranted()
{
    CameraBackend &backend = m_camera->backend();
    if (backend.authorizationStatus() == CameraAuthorizationStatus::authorized)
        co_return true;
    // With the option off, an undecided status counts as refused and no prompt is made.
    if (!m_options.automaticallyRequestAuthorization)
        co_return false;
    QCoro::Task<bool> asking = backend.requestAccess();
    const bool granted = co_await std::move(asking);
    co_return granted;
}

void CameraViewController::appear()
{
    // The screen shows at once; what it asks of the devices waits for their
    // first look, off the GUI thread.
    if (!m_camera->devicesProbed()) {
        // The single-shot connection runs appear() once more when the look ends; that pass finds
        // devicesProbed() true and goes on.
        connect(m_camera.get(), &Camera::devicesProbedChanged, this, &CameraViewController::appear,
            Qt::SingleShotConnection);
        return;
    }
    runAvailabilityCheck();
    runPreview();
}

QCoro::Task<> CameraViewController::runAvailabilityCheck()
{
    const QPointer<CameraViewController> self(this);
    // Without a camera the sheet appears at once, and access is not asked for.
    if (!hasCameraSource()) {
        setSheetPresented(true);
        co_return;
    }
    QCoro::Task<bool> asking = cameraAccessGranted();
    const bool granted = co_await std::move(asking);
    if (self && !granted)
        setSheetPresented(true);
}

QCoro::Task<bool> CameraViewController::cameraAvailable()
{
    if (!hasCameraSource())
        co_return false;
    QCoro::Task<bool> asking = cameraAccessGranted();
    const bool granted = co_await std::move(asking);
    co_return granted;
}

QCoro::Task<> CameraViewController::runPreview()
{
    const QPointer<CameraViewController> self(this);
    QCoro::Task<bool> checking = cameraAvailable();
    const bool available = co_await std::move(checking);
    if (!self)
        co_return;
    if (!available) {
        console::debugPrint(QStringLiteral("Camera is not available."));
        setState(State::Unavailable);
        co_return;
    }
    QCoro::Task<> starting = m_camera->start();
    co_await std::move(starting);
    if (self)
        goLive();
}

void CameraViewController::goLive()
{
    // A photo may have arrived while start() was awaited; the state then stays Captured.
    if (m_capturedImage.isNull())
        setState(State::Live);
}

void CameraViewController::close()
{
    m_camera->stop();
    emit dismissRequested();
}

void CameraViewController::take()
{
    // The task is dropped, not awaited: a QCoro task starts at once and runs on by itself.
    runTake();
}

QCoro::Task<> CameraViewController::runTake()
{
    if (m_capturePending)
        co_return;
    const QPointer<CameraViewController> self(this);
    // Set before the first suspension, so a second take() during the await returns at the guard
    // above.
    setCapturePending(true);
    Photo photo;
    try {
        QCoro::Task<Photo> taking = m_camera->takePhoto();
        photo = co_await std::move(taking);
    } catch (const std::exception &) {
        // A failed capture leaves the camera running. Clearing the image also turns a Captured
        // state back to Live.
        if (self) {
            setCapturePending(false);
            setCapturedImage({});
        }
        co_return;
    }
    if (!self)
        co_return;
    setCapturePending(false);
    if (m_options.isTakePictureFeedbackEnabled) {
        const AnyFeedback shutter = AnyFeedback::flash(QColor::fromRgbF(1, 1, 1, 0.88), 0.1488)
                                        .combined(AnyFeedback::haptic(HapticStyle::impact()));
        withFeedback(shutter, [this] { m_camera->stop(); });
    } else {
        m_camera->stop();
    }
    const auto oriented = images::fromPhoto(photo.fileData);
    setCapturedImage(oriented ? images::fixOrientation(*oriented) : QImage());
}

void CameraViewController::send()
{
    if (m_capturedImage.isNull())
        return;
    emit photoSent(m_capturedImage);
}

void CameraViewController::switchOrRetake()
{
    if (m_capturedImage.isNull()) {
        m_camera->switchCaptureDevice();
        return;
    }
    setCapturedImage({});
    // The pointer is passed as a parameter because parameters are kept in the coroutine frame,
    // while captures would die with the temporary lambda at the first suspension.
    [](QPointer<CameraViewController> self) -> QCoro::Task<> {
        QCoro::Task<> starting = self->m_camera->start();
        co_await std::move(starting);
        if (self)
            self->goLive();
    }(this);
}

void CameraViewController::sheetDismissed()
{
    runSheetDismissed();
}

QCoro::Task<> CameraViewController::runSheetDismissed()
{
    const QPointer<CameraViewController> self(this);
    QCoro::Task<bool> checking = cameraAvailable();
    const bool available = co_await std::move(checking);
    if (!self)
        co_return;
    if (!available) {
        // On this path the sheet flag stays true; only the dismissal is signalled.
        emit dismissRequested();
        co_return;
    }
    setSheetPresented(false);
    QCoro::Task<> starting = m_camera->start();
    co_await std::move(starting);
    if (self)
        goLive();
}

void CameraViewController::capturePicture()
{
    runCapturePicture();
}

QCoro::Task<> CameraViewController::runCapturePicture()
{
    const QPointer<CameraViewController> self(this);
    Photo photo;
    try {
        QCoro::Task<Photo> taking = m_camera->takePhoto();
        photo = co_await std::move(taking);
    } catch (const std::exception &) {
        // Failures are silent here, including captureInProgress when a take() is still pending.
        co_return;
    }
    if (!self)
        co_return;
    const auto oriented = images::fromPhoto(photo.fileData);
    if (!oriented)
        co_return;
    setCapturedImage(oriented->image);
    // Kept apart from the captured image: a retake clears that one but leaves this.
    m_stillImage = oriented->image;
    emit stillImageChanged();
}

void CameraViewController::setOptions(const CameraViewOptions &options)
{
    if (m_options == options)
        return;
    m_options = options;
    emit optionsChanged();
}

void CameraViewController::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void CameraViewController::setSheetPresented(bool presented)
{
    if (m_sheetPresented == presented)
        return;
    m_sheetPresented = presented;
    emit sheetPresentedChanged();
}

void CameraViewController::setCapturePending(bool pending)
{
    if (m_capturePending == pending)
        return;
    m_capturePending = pending;
    emit capturePendingChanged();
}

void CameraViewController::setCapturedImage(const QImage &image)
{
    // Null over null emits nothing, but a new photo is always announced, even over an equal one.
    if (image.isNull() && m_capturedImage.isNull())
        return;
    m_capturedImage = image;
    emit capturedImageChanged();
    // From Live, a photo gives Captured and a later null gives Live; a null image never changes
    // Starting or Unavailable.
    if (!image.isNull())
        setState(State::Captured);
    else if (m_state == State::Captured)
        setState(State::Live);
}

} // namespace mivora

#include "moc_CameraViewController.cpp"
