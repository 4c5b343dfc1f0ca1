/*
 * Runs a camera through a backend: it finds devices, configures a session, takes photos and feeds
 * preview frames to a mailbox. Public calls and device findings work on the GUI thread, while the
 * session is touched only by jobs on a serial queue; atomic flags tell the one side how far the
 * other has come. That queue starts suspended and is released by the first device finding, so
 * earlier calls simply wait in it. A photo travels from takePhoto() to the session queue and
 * returns through deliver(), which wakes the waiting coroutine.
 */
#include "media/Camera.h"

#include "core/LoggingCategories.h"
#include "platform/camera/QtCameraBackend.h"
#include "platform/camera/SerialQueue.h"
#include "ui/Screen.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPointer>

#include <algorithm>
#include <coroutine>
#include <variant>

namespace mivora {

namespace {

QString cameraErrorText(CameraError::Code code)
{
    switch (code) {
    case CameraError::Code::missingPhotoOutput:
        return QStringLiteral("CameraError.missingPhotoOutput");
    case CameraError::Code::missingVideoOutput:
        return QStringLiteral("CameraError.missingVideoOutput");
    case CameraError::Code::captureInProgress:
        return QStringLiteral("CameraError.captureInProgress");
    }
    // Reached only by a number that is not a declared code; the switch has no default.
    return {};
}

// Shared by all cameras of the process and raised before use, so serials start at 1 and no two
// captures get the same one. Atomic, as each camera has its own session queue.
std::atomic<quint64> settingsSerial {0};

} // namespace

CameraError::CameraError(Code code)
    : Error(cameraErrorText(code))
    , m_code(code)
{ }

// FrameMailbox

FrameMailbox::FrameMailbox() = default;

// Until this is called, post() counts frames but keeps none, which spares the work of preparing
// them when nobody looks.
void FrameMailbox::open()
{
    QMutexLocker lock(&m_mutex);
    m_open = true;
}

bool FrameMailbox::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_open;
}

// Applies from the next post() on. An empty size turns cropping and shrinking off.
void FrameMailbox::setViewportSize(QSize pixels)
{
    QMutexLocker lock(&m_mutex);
    m_viewport = pixels;
}

// Works in three steps: it reads the settings under the lock, prepares the image without it, then
// publishes under the lock again. The slow image work therefore never blocks take() or the
// setters.
void FrameMailbox::post(const QImage &frame)
{
    QSize viewport;
    {
        QMutexLocker lock(&m_mutex);
        ++m_posted;
        if (!m_open)
            return;
        viewport = m_viewport;
    }
    QImage ready = frame;
    // A 400x400 viewport and a 1920x1080 frame give a shown area of 1080x1080, cut out at x =
    // (1920 - 1080) / 2 = 420 and y = 0, then shrunk to 400x400. A frame smaller than the viewport
    // is cropped but never enlarged.
    if (!viewport.isEmpty() && !frame.isNull()) {
        // Only the part the reader shows, at most at its size.
        const QSize shown = viewport.scaled(frame.size(), Qt::KeepAspectRatio);
        ready = frame.copy(QRect(QPoint((frame.width() - shown.width()) / 2, (frame.height() - shown.height()) / 2), shown));
        if (shown.width() > viewport.width())
            ready = ready.scaled(viewport, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Converting here keeps that cost off the reader's thread.
    if (ready.format() != QImage::Format_RGB32 && ready.format() != QImage::Format_ARGB32_Premultiplied)
        ready = ready.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    bool tell = false;
    {
        QMutexLocker lock(&m_mutex);
        // The mailbox holds one frame, so an unread one is overwritten and counted: three posts
        // before a take() leave the third frame and add 2.
        if (!m_frame.isNull())
            ++m_replaced;
        m_frame = std::move(ready);
        // One signal is enough until the reader calls take(); further posts just swap the frame,
        // so signals can't pile up behind a slow reader.
        tell = !m_told;
        m_told = true;
    }
    // Emitted after the lock is released, because a directly connected reader may call take() at
    // once and would otherwise deadlock on the mutex.
    if (tell)
        emit frameAvailable();
}

// Empties the mailbox and re-arms the signal, even when there was no frame. A second call without
// a post in between returns a null image.
QImage FrameMailbox::take()
{
    QMutexLocker lock(&m_mutex);
    m_told = false;
    return std::exchange(m_frame, QImage());
}

// Includes frames that arrived before open() and were dropped.
quint64 FrameMailbox::postedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_posted;
}

quint64 FrameMailbox::replacedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_replaced;
}

// The one pending capture: its outcome, and the coroutine waiting for it.
struct Camera::CaptureSlot
{
    // Empty while the capture is under way; afterwards either the photo or the error to rethrow.
    std::optional<std::variant<Photo, std::exception_ptr>> outcome;
    // Null until takePhoto() suspends, and null again once its resumption is queued.
    std::coroutine_handle<> waiter;

    // The first outcome wins. If the destructor has already failed the capture, a result that
    // comes later is ignored, so the coroutine is never resumed twice.
    void complete(std::variant<Photo, std::exception_ptr> value)
    {
        if (outcome)
            return;
        outcome = std::move(value);
        // Resumed from the event loop and not right here, so the caller's code doesn't run inside
        // deliver() or the camera's destructor.
        if (const std::coroutine_handle<> handle = std::exchange(waiter, {}))
            QMetaObject::invokeMethod(qApp, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
};

namespace {
// Lets a coroutine wait on a slot. It shares ownership, so the outcome outlives a camera destroyed
// during the wait; an outcome already there means no suspension at all.
struct CaptureAwaiter
{
    std::shared_ptr<Camera::CaptureSlot> slot;
    bool await_ready() const { return slot->outcome.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { slot->waiter = handle; }
    Photo await_resume() const
    {
        if (const auto *error = std::get_if<std::exception_ptr>(&*slot->outcome))
            std::rethrow_exception(*error);
        return std::get<Photo>(*slot->outcome);
    }
};
} // namespace

// Camera

Camera::Camera(std::shared_ptr<CameraBackend> backend, QObject *parent)
    : QObject(parent)
    , m_backend(backend ? std::move(backend) : keys::cameraBackend()())
    , m_orientation(OrientationManager::shared())
    , m_mailbox(std::make_shared<FrameMailbox>())
    , m_queue(std::make_unique<SerialQueue>(QStringLiteral("session queue")))
{
    // Session work waits for the first look at the devices.
    m_queue->suspend();
    // Queued first, so it runs ahead of every other job once the queue is resumed.
    m_queue->async([this] {
        // A camera gone before its first look makes no session.
        if (!m_ending.load())
            m_session = m_backend->makeSession();
    });
    // Device thread: each look's finding goes to the GUI thread, in order.
    const auto lookUp = [self = QPointer<Camera>(this), backend = m_backend] {
        // backend->lookUp() runs while the lambda is being built, thus on the calling thread; only
        // its result is posted. The QPointer is tested on the GUI thread because the camera may be
        // gone by then.
        QMetaObject::invokeMethod(
            qApp,
            [self, found = backend->lookUp()] {
                if (self)
                    self->devicesFound(found);
            },
            Qt::QueuedConnection);
    };
    // The watch and the direct call below share one look; whichever finding arrives first does the
    // initial setup in devicesFound().
    m_deviceWatch = m_backend->watchDevices(lookUp);
    // The fallback is queued too, so devicesProbedChanged comes after the constructor has returned
    // and the queue still gets its resume().
    if (!camera::onDeviceThread(lookUp)) {
        // No device thread (the application is going): no devices.
        QMetaObject::invokeMethod(
            this, [this] { devicesFound({}); }, Qt::QueuedConnection);
    }
}

// The first finding picks the initial device and releases the session queue. Later ones only
// refresh the lists and leave the chosen device alone.
void Camera::devicesFound(const CameraBackend::Found &found)
{
    m_devices = found.devices;
    m_defaultDevice = found.defaultDevice;
    if (m_probed) {
        emit devicesChanged();
        return;
    }
    // A back camera comes first in this list, so it is preferred to a front one; the backend's
    // default serves when neither is usable.
    const QList<CameraDevice> available = availableOf(m_devices);
    // The session queue waits until resumed: it reads these after.
    m_sessionDevice = available.isEmpty() ? m_defaultDevice : std::optional(available.first());
    m_sessionFront = m_sessionDevice && isFront(m_devices, *m_sessionDevice);
    m_probed = true;
    // A device set meanwhile stays.
    if (m_sessionDevice && !m_captureDevice) {
        m_captureDevice = m_sessionDevice;
        qCDebug(lcCamera, "Using capture device: %s", qUtf8Printable(m_captureDevice->localizedName));
    }
    // Balances the suspend() of the constructor. m_probed lets this happen once only.
    m_queue->resume();
    emit devicesProbedChanged();
}

// Fails the waiting capture first, then queues the teardown as the last session job, and finally
// drops the queue. Jobs capture a bare `this`, so the queue has to go before the members they use.
Camera::~Camera()
{
    if (m_pending)
        m_pending->complete(std::make_exception_ptr(CameraError(CameraError::Code::missingPhotoOutput)));
    m_pending.reset();
    // Set before the teardown is queued, so that a first job still waiting makes no session just
    // to close it again.
    m_ending.store(true);
    m_queue->async([this] {
        if (!m_session)
            return;
        if (m_session->isRunning())
            m_session->stopRunning();
        m_session->removeInputs();
        m_deviceInput.reset();
        m_session.reset();
    });
    m_queue.reset();
}

QList<CameraDevice> Camera::backCaptureDevices() const
{
    QList<CameraDevice> result;
    for (const CameraDevice &device : allCaptureDevices()) {
        if (device.position == CameraPosition::back)
            result.append(device);
    }
    return result;
}

QList<CameraDevice> Camera::frontCaptureDevices() const
{
    QList<CameraDevice> result;
    for (const CameraDevice &device : allCaptureDevices()) {
        if (device.position == CameraPosition::front)
            result.append(device);
    }
    return result;
}

// Gives at most two devices: the first back camera, then the first front one. Connection and
// suspension are tested after that pick, so with a suspended back camera A, a back camera B and a
// front camera C the result is C alone.
QList<CameraDevice> Camera::availableOf(const QList<CameraDevice> &devices)
{
    QList<CameraDevice> picked;
    const auto firstAt = [&](CameraPosition position) {
        const auto found = std::find_if(devices.begin(), devices.end(),
            [&](const CameraDevice &device) { return device.position == position; });
        if (found != devices.end())
            picked.append(*found);
    };
    firstAt(CameraPosition::back);
    firstAt(CameraPosition::front);
    picked.removeIf([](const CameraDevice &device) { return !device.isConnected || device.isSuspended; });
    return picked;
}

// Goes by the listed position of the same id, not by the position in `device` itself, so a device
// that is no longer listed counts as not front.
bool Camera::isFront(const QList<CameraDevice> &devices, const CameraDevice &device)
{
    return std::any_of(devices.begin(), devices.end(), [&](const CameraDevice &listed) {
        return listed.position == CameraPosition::front && listed.id == device.id;
    });
}

QList<CameraDevice> Camera::availableCaptureDevices() const
{
    return availableOf(allCaptureDevices());
}

bool Camera::isUsingFrontCaptureDevice() const
{
    return m_captureDevice && isFront(allCaptureDevices(), *m_captureDevice);
}

// Clearing the choice leaves the session with the device it has. Otherwise the front test is made
// here, because m_devices belongs to the GUI thread, and the job receives copies.
void Camera::setCaptureDevice(std::optional<CameraDevice> device)
{
    m_captureDevice = std::move(device);
    if (!m_captureDevice)
        return;
    qCDebug(lcCamera, "Using capture device: %s", qUtf8Printable(m_captureDevice->localizedName));
    m_queue->async([this, device = *m_captureDevice, front = isFront(m_devices, *m_captureDevice)] {
        // Recorded even before the session is configured, so the job queued by start() picks up
        // this choice.
        m_sessionDevice = device;
        m_sessionFront = front;
        updateSessionForCaptureDevice(device, front);
    });
}

// Only an undecided status asks the user; the others answer at once.
QCoro::Task<bool> Camera::checkAuthorization()
{
    switch (m_backend->authorizationStatus()) {
    case CameraAuthorizationStatus::notDetermined: {
        qCDebug(lcCamera, "Camera access not determined.");
        const QPointer<Camera> self(this);
        // A copy of its own, so the backend outlives a camera destroyed while the question is
        // open.
        const std::shared_ptr<CameraBackend> backend = m_backend;
        // Holds back session jobs until the question is answered. The resume() below must match
        // it, but m_queue may be touched only if the camera still exists.
        m_queue->suspend();
        QCoro::Task<bool> asking = backend->requestAccess();
        const bool granted = co_await std::move(asking);
        if (self)
            m_queue->resume();
        co_return granted;
    }
    case CameraAuthorizationStatus::restricted:
        qCDebug(lcCamera, "Camera library access restricted.");
        co_return false;
    case CameraAuthorizationStatus::denied:
        qCDebug(lcCamera, "Camera access denied.");
        co_return false;
    case CameraAuthorizationStatus::authorized:
        qCDebug(lcCamera, "Camera access authorized.");
        co_return true;
    }
    co_return false;
}

QCoro::Task<> Camera::start()
{
    const QPointer<Camera> self(this);
    QCoro::Task<bool> checking = checkAuthorization();
    const bool authorized = co_await std::move(checking);
    // The camera may have been destroyed during the wait, so no member is used before this test.
    if (!self)
        co_return;
    if (!authorized) {
        qCCritical(lcCamera, "Camera access was not authorized.");
        co_return;
    }
    if (m_configured.load()) {
        m_queue->async([this] {
            if (!m_session->isRunning())
                m_session->startRunning();
        });
        co_return;
    }
    // Two start() calls in a row may both get here before configuration is done. The second job
    // then finds the session configured and running and changes nothing.
    m_queue->async([this] {
        // The order of the tests matters: configuring returns false when there is no session,
        // which keeps isRunning() from being called on null.
        if (configureCaptureSession(m_sessionDevice, m_sessionFront) && !m_session->isRunning())
            m_session->startRunning();
    });
}

void Camera::stop()
{
    // Once this flag is set the session exists, so the job may use it without a null test.
    if (!m_configured.load())
        return;
    m_queue->async([this] {
        if (m_session->isRunning())
            m_session->stopRunning();
    });
}

// Steps through the available devices in a circle. With back and front, front is at 1 and (1 + 1)
// % 2 = 0 leads to back; a single device leads to itself. An unlisted or unset device leads to the
// default.
void Camera::switchCaptureDevice()
{
    const QList<CameraDevice> available = availableCaptureDevices();
    std::optional<CameraDevice> next;
    const auto current = m_captureDevice
        ? std::find_if(available.begin(), available.end(),
            [&](const CameraDevice &device) { return device.id == m_captureDevice->id; })
        : available.end();
    if (current != available.end())
        next = available.at((std::distance(available.begin(), current) + 1) % available.size());
    else
        next = m_defaultDevice;
    setCaptureDevice(std::move(next));
}

QCoro::Task<Photo> Camera::takePhoto()
{
    if (!m_hasPhotoOutput.load())
        throw CameraError(CameraError::Code::missingPhotoOutput);
    // One capture at a time: m_pending stays set until deliver() clears it.
    if (m_pending)
        throw CameraError(CameraError::Code::captureInProgress);
    auto slot = std::make_shared<CaptureSlot>();
    m_pending = slot;
    // Read now, on the GUI thread, so the photo gets the orientation of the moment of the call and
    // not of the later job. The screen is asked only if the device's orientation is unknown.
    const DeviceOrientation device = m_orientation->type();
    const auto orientation = videoOrientation(
        device, device == DeviceOrientation::unknown ? Screen::orientation() : DeviceOrientation::unknown);
    const QPointer<Camera> self(this);
    m_queue->async([this, self, slot, orientation] {
        // The callback makes no assumption about its thread and posts the result to the GUI
        // thread. If the camera is gone, its destructor has already completed the slot.
        m_session->capturePhoto(photoSettings(orientation), [self, slot](CaptureResult result) {
            QMetaObject::invokeMethod(
                qApp,
                [self, slot, result = std::move(result)]() mutable {
                    if (self)
                        self->deliver(slot, std::move(result));
                },
                Qt::QueuedConnection);
        });
    });
    // A named awaiter: GCC 12 destroys a temporary one twice in this position.
    CaptureAwaiter awaiter {std::move(slot)};
    // After this wait no member is used, as the coroutine may be resumed when the camera no longer
    // exists.
    Photo photo = co_await awaiter;
    co_return photo;
}

void Camera::deliver(const std::shared_ptr<CaptureSlot> &slot, CaptureResult result)
{
    // Cleared before the slot completes, so a caller that wakes up can take the next photo at
    // once.
    if (m_pending == slot)
        m_pending.reset();
    if (auto *error = std::get_if<CameraBackendError>(&result)) {
        qCCritical(lcCamera, "Error capturing photo: %s", qUtf8Printable(error->localizedDescription()));
        slot->complete(std::make_exception_ptr(*error));
    } else {
        slot->complete(std::get<Photo>(std::move(result)));
    }
}

// Each call returns the same mailbox, so several readers would take frames from one another.
std::shared_ptr<FrameMailbox> Camera::previewStream()
{
    m_mailbox->open();
    return m_mailbox;
}

// Compares by area: 1920x1080 (2,073,600) wins over 4032x3024 (12,192,768). The product is 64-bit
// because large sizes can exceed int. The first of equal areas is taken, and an empty list gives
// nothing.
std::optional<QSize> Camera::smallestDimensions(const QList<QSize> &sizes)
{
    const auto smallest = std::min_element(sizes.begin(), sizes.end(), [](const QSize &a, const QSize &b) {
        return qint64(a.width()) * a.height() < qint64(b.width()) * b.height();
    });
    if (smallest == sizes.end())
        return std::nullopt;
    return *smallest;
}

// The two enums name the landscape sides from opposite views, hence the swap. A device lying flat
// gives no orientation, and the screen is not consulted for it.
std::optional<VideoOrientation> Camera::videoOrientation(DeviceOrientation device, DeviceOrientation screen)
{
    switch (device == DeviceOrientation::unknown ? screen : device) {
    case DeviceOrientation::portrait:
        return VideoOrientation::portrait;
    case DeviceOrientation::portraitUpsideDown:
        return VideoOrientation::portraitUpsideDown;
    case DeviceOrientation::landscapeLeft:
        return VideoOrientation::landscapeRight;
    case DeviceOrientation::landscapeRight:
        return VideoOrientation::landscapeLeft;
    case DeviceOrientation::faceUp:
    case DeviceOrientation::faceDown:
    case DeviceOrientation::unknown:
        break;
    }
    return std::nullopt;
}

// Session queue

std::shared_ptr<CameraInput> Camera::deviceInputFor(const std::optional<CameraDevice> &device)
{
    if (!device)
        return nullptr;
    try {
        return m_session->makeInput(*device);
    } catch (const CameraBackendError &error) {
        qCCritical(lcCamera, "Error getting capture device input: %s", qUtf8Printable(error.localizedDescription()));
        return nullptr;
    }
}

// Runs on the session queue and has an effect only until it first succeeds. After a failure
// m_configured stays false, so another start() tries again from the beginning.
bool Camera::configureCaptureSession(const std::optional<CameraDevice> &device, bool front)
{
    if (m_configured.load())
        return true;
    if (!m_session)
        return false;
    CameraSession &session = *m_session;
    session.beginConfiguration();
    std::shared_ptr<CameraInput> input;
    if (device) {
        try {
            input = session.makeInput(*device);
        } catch (const CameraBackendError &) {
        }
    }
    // Covers both a missing device and a makeInput() that threw.
    if (!input) {
        qCCritical(lcCamera, "Failed to obtain video input.");
        session.commitConfiguration();
        return false;
    }
    // Each exit after beginConfiguration() has to commit, or the session would stay in the middle
    // of a configuration.
    const auto fail = [&](const char *line) {
        qCCritical(lcCamera, "%s", line);
        session.commitConfiguration();
        return false;
    };
    // All three questions are asked before the first addition, so a refusal doesn't leave the
    // session half equipped.
    if (!session.canAddInput(*input))
        return fail("Unable to add device input to capture session.");
    if (!session.canAddPhotoOutput())
        return fail("Unable to add photo output to capture session.");
    if (!session.canAddVideoOutput())
        return fail("Unable to add video output to capture session.");
    session.addInput(input);
    session.addPhotoOutput();
    // Captures the mailbox and not the camera, so a late frame still has somewhere to go.
    session.addVideoOutput([mailbox = m_mailbox](const QImage &frame) { mailbox->post(frame); });
    m_deviceInput = input;
    m_hasVideoOutput = true;
    if (const auto size = smallestDimensions(input->device().supportedMaxPhotoDimensions))
        session.setMaxPhotoDimensions(*size);
    updateVideoOutputConnection(front);
    // Set only after the input and outputs are in place, since takePhoto(), start() and stop()
    // read these flags from the GUI thread.
    m_hasPhotoOutput.store(true);
    m_configured.store(true);
    session.commitConfiguration();
    return true;
}

void Camera::updateVideoOutputConnection(bool front)
{
    if (m_hasVideoOutput && m_session->supportsVideoMirroring())
        m_session->setVideoMirrored(front);
}

void Camera::updateSessionForCaptureDevice(const CameraDevice &device, bool front)
{
    // Nothing to switch yet; configuration will use the device already recorded in
    // m_sessionDevice.
    if (!m_configured.load())
        return;
    CameraSession &session = *m_session;
    session.beginConfiguration();
    // The old input leaves first, so the tests below judge the new one against a session without
    // it.
    session.removeInputs();
    if (const auto input = deviceInputFor(device);
        input && !session.inputDeviceIds().contains(device.id) && session.canAddInput(*input))
        session.addInput(input);
    updateVideoOutputConnection(front);
    session.commitConfiguration();
}

CapturePhotoSettings Camera::photoSettings(std::optional<VideoOrientation> orientation)
{
    CapturePhotoSettings settings;
    // Raised even when the early return below leaves the other settings at their defaults.
    settings.serial = ++settingsSerial;
    if (!m_hasPhotoOutput.load())
        return settings;
    settings.jpeg = m_session->photoOutputSupportsJpeg();
    settings.flashMode = m_deviceInput && m_deviceInput->device().hasFlash ? FlashMode::auto_ : FlashMode::off;
    settings.highResolution = false;
    settings.prioritizeSpeed = true;
    if (m_deviceInput)
        settings.maxPhotoDimensions = smallestDimensions(m_deviceInput->device().supportedMaxPhotoDimensions);
    // Without support the orientation is left unset rather than passed to a session that can't
    // apply it.
    if (m_session->supportsPhotoOrientation())
        settings.videoOrientation = orientation;
    return settings;
}

// The backend a camera uses when its constructor is given none; as a singleton it is shared by all
// such cameras.
Factory<std::shared_ptr<CameraBackend>> keys::cameraBackend(Container &container)
{
    return container
        .makeFactory<std::shared_ptr<CameraBackend>>(
            __func__, [] { return std::shared_ptr<CameraBackend>(std::make_shared<QtCameraBackend>()); })
        .singleton();
}

} // namespace mivora

#include "moc_Camera.cpp"
