/*
 * Runs camera device work on one thread for the whole process, passes on news of device changes
 * and encodes photos as JPEG with an orientation. The first task makes the thread; a routine run
 * as the application object is destroyed ends it, and tasks are refused from then on. Watches sit
 * in a block shared by the backend and its notifiers, so a late callback still finds it.
 */
#include "platform/camera/CameraBackend.h"

#include "platform/camera/SerialQueue.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>

#include <vector>

namespace mivora {

namespace {

// The device thread: made on first use, ended as the application object goes.
struct DeviceThread
{
    QMutex mutex;
    std::unique_ptr<SerialQueue> queue;
    bool ended = false;
};

DeviceThread &deviceThreadState()
{
    static DeviceThread state;
    return state;
}

void endDeviceThread()
{
    DeviceThread &state = deviceThreadState();
    // Moved out so that the mutex is free while the thread ends: a queued task that calls
    // onDeviceThread() needs it, and waiting for that task under the lock would deadlock.
    std::unique_ptr<SerialQueue> queue;
    {
        QMutexLocker lock(&state.mutex);
        queue = std::move(state.queue);
        state.ended = true;
    }
    // Runs what is queued (a task queuing more now queues nothing), then ends the thread.
    queue.reset();
}

} // namespace

bool camera::onDeviceThread(std::function<void()> task)
{
    DeviceThread &state = deviceThreadState();
    QMutexLocker lock(&state.mutex);
    if (!state.queue) {
        if (state.ended || !QCoreApplication::instance())
            return false;
        state.queue = std::make_unique<SerialQueue>(QStringLiteral("camera devices"));
        qAddPostRoutine(endDeviceThread);
    }
    state.queue->async(std::move(task));
    return true;
}

bool camera::runOnDeviceThread(const std::function<void()> &task)
{
    // On the device thread the wait below would block the very thread that has to run the task.
    // Capturing by reference works because this call does not return before the task is done.
    Q_ASSERT(QThread::currentThread() != deviceThread());
    QSemaphore done;
    if (!onDeviceThread([&task, &done] {
            task();
            done.release();
        }))
        return false;
    done.acquire();
    return true;
}

QThread *camera::deviceThread()
{
    DeviceThread &state = deviceThreadState();
    QMutexLocker lock(&state.mutex);
    return state.queue ? state.queue->thread() : nullptr;
}

struct CameraBackend::Watches
{
    QMutex mutex;
    std::vector<std::weak_ptr<std::function<void()>>> watches;
    bool started = false;

    // Device thread.
    void notify()
    {
        // Strong references are taken under the lock and called without it, so a callback may add
        // a watch, and one whose handle goes meanwhile stays alive until the round is over.
        std::vector<std::shared_ptr<std::function<void()>>> live;
        {
            QMutexLocker lock(&mutex);
            std::erase_if(watches, [](const auto &watch) { return watch.expired(); });
            for (const auto &watch : watches) {
                if (auto held = watch.lock())
                    live.push_back(std::move(held));
            }
        }
        for (const auto &watch : live)
            (*watch)();
    }
};

CameraBackend::CameraBackend()
    : m_watches(std::make_shared<Watches>())
{ }

CameraBackend::Found CameraBackend::lookUp()
{
    bool start = false;
    {
        QMutexLocker lock(&m_watches->mutex);
        // The exchange lets one caller alone start the watching. The start itself runs unlocked
        // and before the devices are read, so that a change just after the reading is not missed.
        start = !std::exchange(m_watches->started, true);
    }
    if (start)
        startWatching();
    Found found;
    found.devices = devices();
    found.defaultDevice = defaultDevice();
    return found;
}

std::shared_ptr<void> CameraBackend::watchDevices(std::function<void()> changed)
{
    auto watch = std::make_shared<std::function<void()>>(std::move(changed));
    QMutexLocker lock(&m_watches->mutex);
    // Only a weak reference is kept: the caller's handle decides how long the watch lives, and
    // notify() sweeps out expired ones.
    m_watches->watches.push_back(watch);
    return watch;
}

void CameraBackend::devicesChanged()
{
    changeNotifier()();
}

std::function<void()> CameraBackend::changeNotifier() const
{
    return [watches = m_watches] { camera::onDeviceThread([watches] { watches->notify(); }); };
}

CameraBackendError::CameraBackendError(QString description)
    : m_description(std::move(description))
    , m_what(m_description.toStdString())
{ }

CameraInput::~CameraInput() = default;
CameraSession::~CameraSession() = default;
CameraBackend::~CameraBackend() = default;

QByteArray camera::jpegWithOrientation(const QImage &image, int exifOrientation, int quality)
{
    QByteArray encoded;
    {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        if (image.isNull() || !writer.write(image))
            return {};
    }
    if (encoded.size() < 2)
        return {};
    // APP1 "Exif": a big-endian TIFF header and one IFD with the orientation tag.
    static const char tiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8, // header, IFD at 8
        0, 1, // one entry
        0x01, 0x12, 0, 3, 0, 0, 0, 1, // tag 0x0112, SHORT, count 1
        0, 0, 0, 0, // value (set below)
        0, 0, 0, 0}; // no next IFD
    // The explicit 6 keeps the two zero bytes, at which a plain C string would end.
    QByteArray body = QByteArray("Exif\0\0", 6) + QByteArray(tiff, sizeof tiff);
    // The value field starts at byte 18 of the TIFF data, after the 6 bytes of "Exif"; a SHORT
    // fills its first two bytes. Orientation 6 gives 0, 6.
    body[6 + 18] = char((exifOrientation >> 8) & 0xFF);
    body[6 + 19] = char(exifOrientation & 0xFF);
    // A JPEG segment's length counts its own two bytes but not the marker: 6 + 26 + 2 = 34.
    const int length = int(body.size()) + 2;
    QByteArray segment;
    segment.append(char(0xFF)).append(char(0xE1)).append(char(length >> 8)).append(char(length & 0xFF));
    segment.append(body);
    // The segment goes right behind the two-byte start-of-image marker.
    return encoded.left(2) + segment + encoded.mid(2);
}

} // namespace mivora
