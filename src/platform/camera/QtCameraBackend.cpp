/*
 * Turns Qt's camera devices into the backend's own device records and runs capture sessions on
 * them. A session is made first, then an input whose QCamera is created on the device thread and
 * handed over, then the outputs; frames leave through the video sink and photos through the
 * completion kept for each capture id. One atomic flag is shared by the backend, its sessions and
 * their inputs: a camera error sets it, and the access status and answer are read from it.
 */
#include "platform/camera/QtCameraBackend.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>

namespace mivora {

namespace {

CameraDevice deviceOf(const QCameraDevice &device)
{
    CameraDevice result;
    result.id = device.id();
    result.localizedName = device.description();
    result.position = device.position() == QCameraDevice::FrontFace ? CameraPosition::front : CameraPosition::back;
    result.supportedMaxPhotoDimensions = device.photoResolutions();
    return result;
}

// Device thread (Qt's device list changes there).
std::optional<QCameraDevice> qtDevice(const QByteArray &id)
{
    // Asks Qt for the list again on each call, so a camera unplugged since the caller got its id
    // is simply not found.
    for (const QCameraDevice &device : QMediaDevices::videoInputs()) {
        if (device.id() == id)
            return device;
    }
    return std::nullopt;
}

// A camera for the device `id`, made on the device thread (Qt looks the device
// up as it makes it) and handed to the calling thread; null when it is gone.
std::unique_ptr<QCamera> cameraFor(const QByteArray &id)
{
    QThread *const caller = QThread::currentThread();
    std::unique_ptr<QCamera> made;
    // The lambda writes the local `made` by reference, so this relies on runOnDeviceThread()
    // returning only once the lambda has run.
    camera::runOnDeviceThread([&] {
        if (const auto device = qtDevice(id)) {
            made = std::make_unique<QCamera>(*device);
            // An object can only be pushed away by the thread it lives in, so the move has to
            // happen here and not after the call returns.
            made->moveToThread(caller);
        }
    });
    return made;
}

class QtInput final : public CameraInput
{
public:
    // `made` must not be null, as the constructor connects to it at once; makeInput() throws
    // before it gets here with none.
    QtInput(CameraDevice device, std::unique_ptr<QCamera> made, const std::shared_ptr<std::atomic<bool>> &denied)
        : CameraInput(std::move(device))
        , camera(std::move(made))
    {
        // The lambda holds its own reference to the flag, so a late error is still recorded safely
        // after the backend has gone. With the camera as context, the connection ends with it.
        QObject::connect(camera.get(), &QCamera::errorOccurred, camera.get(),
            [denied](QCamera::Error error) {
                if (error != QCamera::NoError)
                    denied->store(true);
            });
    }
    std::unique_ptr<QCamera> camera;
};

// Owns the camera, image capture and sink, and lends m_session plain pointers to them. There is
// room for one of each: the canAdd methods answer false once the place is taken.
class QtSession final : public CameraSession
{
public:
    explicit QtSession(std::shared_ptr<std::atomic<bool>> denied)
        : m_denied(std::move(denied))
    { }
    ~QtSession() override
    {
        // m_session is declared before the input and the outputs and so is destroyed after them;
        // detaching first leaves it no pointers to objects already deleted.
        m_session.setVideoSink(nullptr);
        m_session.setImageCapture(nullptr);
        m_session.setCamera(nullptr);
        if (m_input)
            m_input->camera->stop();
    }

    // Nothing is batched: each change between begin and commit reaches m_session at once.
    void beginConfiguration() override { }
    void commitConfiguration() override { }

    std::shared_ptr<CameraInput> makeInput(const CameraDevice &device) override
    {
        auto made = cameraFor(device.id);
        if (!made)
            throw CameraBackendError(QStringLiteral("The camera \"%1\" is not connected.").arg(device.localizedName));
        return std::make_shared<QtInput>(device, std::move(made), m_denied);
    }
    bool canAddInput(const CameraInput &) override { return !m_input; }
    void addInput(std::shared_ptr<CameraInput> input) override
    {
        // The unchecked cast relies on the input coming from makeInput() of this class.
        m_input = std::static_pointer_cast<QtInput>(input);
        m_session.setCamera(m_input->camera.get());
        // startRunning() starts only the input present at that moment, so one added to a running
        // session is started here.
        if (m_running)
            m_input->camera->start();
    }
    QList<QByteArray> inputDeviceIds() const override
    {
        return m_input ? QList<QByteArray> {m_input->device().id} : QList<QByteArray> {};
    }
    void removeInputs() override
    {
        if (!m_input)
            return;
        // Stopped and detached before the reference is dropped, which may delete the camera.
        // m_running stays as it is, so the next input added to a running session starts by itself.
        m_input->camera->stop();
        m_session.setCamera(nullptr);
        m_input.reset();
    }

    bool canAddPhotoOutput() override { return !m_imageCapture; }
    void addPhotoOutput() override
    {
        m_imageCapture = std::make_unique<QImageCapture>();
        m_session.setImageCapture(m_imageCapture.get());
        // Success and failure both end in finish(), which finds the caller's completion by the
        // capture id. The image is encoded here with the quality that capturePhoto() chose.
        QObject::connect(m_imageCapture.get(), &QImageCapture::imageCaptured, m_imageCapture.get(),
            [this](int id, const QImage &image) {
                finish(id, Photo {camera::jpegWithOrientation(image, 1, m_quality)});
            });
        QObject::connect(m_imageCapture.get(), &QImageCapture::errorOccurred, m_imageCapture.get(),
            [this](int id, QImageCapture::Error, const QString &text) { finish(id, CameraBackendError(text)); });
    }
    bool canAddVideoOutput() override { return !m_sink; }
    void addVideoOutput(FrameHandler handler) override
    {
        m_sink = std::make_unique<QVideoSink>();
        m_session.setVideoSink(m_sink.get());
        // Runs on the thread that delivers the frame (never the GUI thread's work).
        QObject::connect(m_sink.get(), &QVideoSink::videoFrameChanged, m_sink.get(),
            [this, handler = std::move(handler)](const QVideoFrame &frame) {
                QImage image = frame.toImage();
                // A frame that cannot be converted to an image is dropped, so the handler never
                // gets a null one.
                if (image.isNull())
                    return;
                if (m_mirrored.load())
                    image = image.mirrored(true, false);
                handler(image);
            },
            Qt::DirectConnection);
    }

    bool photoOutputSupportsJpeg() const override
    {
        // False until addPhotoOutput() has been called, whatever formats the platform can write.
        return m_imageCapture && QImageCapture::supportedFormats().contains(QImageCapture::JPEG);
    }
    void setMaxPhotoDimensions(QSize size) override
    {
        if (m_imageCapture)
            m_imageCapture->setResolution(size);
    }
    bool supportsVideoMirroring() const override { return m_sink != nullptr; }
    // Atomic because the frame handler reads it on the delivering thread; a change takes effect
    // with the next frame that reads it.
    void setVideoMirrored(bool mirrored) override { m_mirrored.store(mirrored); }
    bool supportsPhotoOrientation() const override { return false; }

    void startRunning() override
    {
        // Remembered even without an input, so that addInput() knows to start the camera later.
        m_running = true;
        if (m_input)
            m_input->camera->start();
    }
    void stopRunning() override
    {
        m_running = false;
        if (m_input)
            m_input->camera->stop();
    }
    bool isRunning() const override { return m_running; }

    // Failures known at once call the completion before returning; an accepted capture calls it
    // later, from a signal of the image capture.
    void capturePhoto(const CapturePhotoSettings &settings, CaptureCompletion completion) override
    {
        if (!m_imageCapture) {
            completion(CameraBackendError(QStringLiteral("No photo output.")));
            return;
        }
        if (settings.jpeg)
            m_imageCapture->setFileFormat(QImageCapture::JPEG);
        m_imageCapture->setQuality(settings.prioritizeSpeed ? QImageCapture::NormalQuality : QImageCapture::HighQuality);
        if (settings.maxPhotoDimensions)
            m_imageCapture->setResolution(*settings.maxPhotoDimensions);
        if (m_input) {
            // A mode other than auto or on counts as off. A mode the camera does not support is
            // not set, and the camera keeps the one it has.
            const QCamera::FlashMode flash = settings.flashMode == FlashMode::auto_ ? QCamera::FlashAuto
                : settings.flashMode == FlashMode::on                         ? QCamera::FlashOn
                                                                              : QCamera::FlashOff;
            if (m_input->camera->isFlashModeSupported(flash))
                m_input->camera->setFlashMode(flash);
        }
        // The quality for our own JPEG encoding in the imageCaptured handler, apart from the one
        // given to Qt above: 80 when speed matters, otherwise 95.
        m_quality = settings.prioritizeSpeed ? 80 : 95;
        const int id = m_imageCapture->capture();
        // A negative id means that no capture began, so no entry is made for it; Qt's error text
        // is used when there is one.
        if (id < 0) {
            completion(CameraBackendError(m_imageCapture->errorString().isEmpty()
                    ? QStringLiteral("The camera is not ready to capture.")
                    : m_imageCapture->errorString()));
            return;
        }
        m_pending.insert(id, std::move(completion));
    }

private:
    void finish(int id, CaptureResult result)
    {
        // take() removes the entry, so a completion runs at most once. For an unknown id it gives
        // an empty function, which the test below skips.
        const auto completion = m_pending.take(id);
        if (completion)
            completion(std::move(result));
    }

    std::shared_ptr<std::atomic<bool>> m_denied;
    QMediaCaptureSession m_session;
    std::shared_ptr<QtInput> m_input;
    std::unique_ptr<QImageCapture> m_imageCapture;
    std::unique_ptr<QVideoSink> m_sink;
    // Completions of the captures still under way, by the id that QImageCapture::capture()
    // returned.
    QHash<int, CaptureCompletion> m_pending;
    std::atomic<bool> m_mirrored = false;
    // Whether running was asked for, not whether a camera is delivering frames.
    bool m_running = false;
    int m_quality = 80;
};

} // namespace

QtCameraBackend::QtCameraBackend()
    : m_denied(std::make_shared<std::atomic<bool>>(false))
    , m_watch(std::make_shared<QPointer<QMediaDevices>>())
{ }

// The lambda holds the shared pointer and not `this`, so it does not depend on the backend's life.
// Should the watch be gone already, the QPointer reads null and the delete does nothing.
QtCameraBackend::~QtCameraBackend()
{
    // The watch lives on the device thread; it goes with that thread should it
    // end first. Without that thread there is no watch (none is made for this).
    if (camera::deviceThread())
        camera::onDeviceThread([watch = m_watch] { delete watch->data(); });
}

void QtCameraBackend::startWatching()
{
    // The first use of Qt Multimedia in the process sets up its device
    // monitor on this thread, which outlives every camera.
    auto *devices = new QMediaDevices;
    *m_watch = devices;
    QObject::connect(devices, &QMediaDevices::videoInputsChanged, devices, changeNotifier());
    // Direct, so that the deletion runs while the thread is finishing; its event loop has ended by
    // then and could not be relied on for a queued call.
    QObject::connect(QThread::currentThread(), &QThread::finished, devices, [devices] { delete devices; },
        Qt::DirectConnection);
}

// Reads Qt's list without changing threads, so it has to be called on the device thread, as does
// defaultDevice().
QList<CameraDevice> QtCameraBackend::devices()
{
    QList<CameraDevice> result;
    for (const QCameraDevice &device : QMediaDevices::videoInputs())
        result.append(deviceOf(device));
    return result;
}

std::optional<CameraDevice> QtCameraBackend::defaultDevice()
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    // Qt gives a null device when there is no camera at all.
    if (device.isNull())
        return std::nullopt;
    return deviceOf(device);
}

CameraAuthorizationStatus QtCameraBackend::authorizationStatus()
{
    // An error from a camera of any of this backend's sessions shows here, since they share the
    // flag.
    return m_denied->load() ? CameraAuthorizationStatus::denied : CameraAuthorizationStatus::authorized;
}

QCoro::Task<bool> QtCameraBackend::requestAccess()
{
    // Finishes without suspending, as there is no question to put to the user; the answer agrees
    // with authorizationStatus().
    co_return !m_denied->load();
}

std::unique_ptr<CameraSession> QtCameraBackend::makeSession()
{
    // Qt Multimedia's first use (its device monitor) belongs on the device thread.
    camera::runOnDeviceThread([] { QMediaDevices::videoInputs(); });
    // Constructed only after the call above, because its QMediaCaptureSession member already uses
    // Qt Multimedia.
    return std::make_unique<QtSession>(m_denied);
}

} // namespace mivora
