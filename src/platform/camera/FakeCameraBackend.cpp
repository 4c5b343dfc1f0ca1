/*
 * Plays a camera system for tests: setters script the devices, the access answer, failures,
 * captures and frames, and a log records what sessions are asked to do. Script and record sit in
 * one State shared by the backend, its sessions and, weakly, the frame thread; one mutex guards
 * it, except for the list of access questions, which belongs to the GUI thread. Frames go from
 * sendFrames() through the running sessions to their handlers, set off by a timer thread or by
 * hand. A capture's result is fixed when it is asked for and delivered after a delay or on
 * release.
 */
#include "platform/camera/FakeCameraBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <cmath>
#include <coroutine>

namespace mivora {

namespace {
class FakeSession;
}

struct FakeCameraBackend::State
{
    mutable QMutex mutex;
    QList<CameraDevice> devices;
    std::optional<CameraDevice> defaultDevice;
    bool probesHeld = false;
    QWaitCondition probesReleased;
    int guiThreadProbes = 0;
    CameraAuthorizationStatus status = CameraAuthorizationStatus::authorized;
    // Empty leaves a question open until answerAccess() is called.
    std::optional<bool> accessAnswer = true;
    int openQuestions = 0;
    // One step at most fails at a time; empty lets them all succeed.
    std::optional<Step> failing;
    // A number is the EXIF orientation of a successful photo, a text the description of a failure.
    std::variant<int, QString> captureOutcome = 1;
    // Empty holds results in heldCaptures until finishCaptures(); zero delivers them through the
    // event loop.
    std::optional<std::chrono::milliseconds> captureDelay = std::chrono::milliseconds(0);
    QList<std::pair<CameraSession::CaptureCompletion, CaptureResult>> heldCaptures;
    QSize frameSize {640, 480};
    double framesPerSecond = 0;
    QImage card;
    QImage mirroredCard;
    QStringList log;
    QList<CapturePhotoSettings> captures;
    // Plain pointers, kept valid by the lock: a session takes itself out in its destructor, which
    // has to wait while sendFrames() walks the list.
    QList<FakeSession *> running;
    // Counts sessions ever made; it does not go down when one ends.
    int sessions = 0;
    // The questions asked and not yet answered (GUI thread).
    struct Question
    {
        std::optional<bool> answer;
        std::coroutine_handle<> waiter;
    };
    QList<std::shared_ptr<Question>> questions;

    // Called under the lock: waits while device probes are held.
    void probe(QMutexLocker<QMutex> &lock)
    {
        if (!probesHeld)
            return;
        const QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread()) {
            ++guiThreadProbes;
            // Waiting gives up the mutex, so releaseDeviceProbes() can take it. The GUI thread
            // waits 3 seconds at most, since a release due from that same thread could not come
            // while it sleeps.
            probesReleased.wait(lock.mutex(), QDeadlineTimer(std::chrono::seconds(3)));
            return;
        }
        // Other threads wait without a limit. The loop sends them back to waiting after a stray
        // wake-up, or when the probes are held again before they get the mutex.
        while (probesHeld)
            probesReleased.wait(lock.mutex());
    }
    void append(const QString &line)
    {
        // The mutex is not recursive, so code that already holds it must write to the log directly
        // and not call this or fails().
        QMutexLocker lock(&mutex);
        log.append(line);
    }
    bool fails(Step step) const
    {
        QMutexLocker lock(&mutex);
        return failing == step;
    }
    CaptureResult outcome() const
    {
        // Called under the lock.
        if (const auto *description = std::get_if<QString>(&captureOutcome))
            return CameraBackendError(*description);
        // With 6, the result is an upright 64x48 card whose EXIF block says 6; the pixels
        // themselves are not turned.
        return Photo {camera::jpegWithOrientation(testCard(QSize(64, 48)), std::get<int>(captureOutcome))};
    }
    // The card for the current size, made once per size. Under the lock.
    const QImage &cardFor(bool mirrored)
    {
        // Both cards are remade together, so the size of one tells whether either is out of date.
        if (card.size() != frameSize) {
            card = testCard(frameSize);
            mirroredCard = card.mirrored(true, false);
        }
        return mirrored ? mirroredCard : card;
    }
    void sendFrames();
};

namespace {

class FakeSession final : public CameraSession
{
public:
    explicit FakeSession(std::shared_ptr<FakeCameraBackend::State> state)
        : m_state(std::move(state))
        , m_context(std::make_unique<QObject>())
    {
        QMutexLocker lock(&m_state->mutex);
        ++m_state->sessions;
        m_state->log.append(QStringLiteral("session made"));
    }
    ~FakeSession() override
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->running.removeAll(this);
        m_state->log.append(QStringLiteral("session gone"));
    }

    void beginConfiguration() override { m_state->append(QStringLiteral("begin")); }
    void commitConfiguration() override { m_state->append(QStringLiteral("commit")); }

    std::shared_ptr<CameraInput> makeInput(const CameraDevice &device) override
    {
        // A failing makeInput throws, while the other steps that can fail make their canAdd method
        // answer false.
        if (m_state->fails(FakeCameraBackend::Step::makeInput))
            throw CameraBackendError(QStringLiteral("The camera is in use by another app."));
        m_state->append(QStringLiteral("input ") + QString::fromUtf8(device.id));
        return std::make_shared<CameraInput>(device);
    }
    bool canAddInput(const CameraInput &) override { return !m_state->fails(FakeCameraBackend::Step::addInput); }
    void addInput(std::shared_ptr<CameraInput> input) override
    {
        m_state->append(QStringLiteral("add input ") + QString::fromUtf8(input->device().id));
        m_inputs.append(std::move(input));
    }
    QList<QByteArray> inputDeviceIds() const override
    {
        QList<QByteArray> ids;
        for (const auto &input : m_inputs)
            ids.append(input->device().id);
        return ids;
    }
    void removeInputs() override
    {
        m_inputs.clear();
        m_state->append(QStringLiteral("remove inputs"));
    }
    bool canAddPhotoOutput() override { return !m_state->fails(FakeCameraBackend::Step::addPhotoOutput); }
    void addPhotoOutput() override { m_state->append(QStringLiteral("add photo output")); }
    bool canAddVideoOutput() override { return !m_state->fails(FakeCameraBackend::Step::addVideoOutput); }
    void addVideoOutput(FrameHandler handler) override
    {
        QMutexLocker lock(&m_state->mutex);
        m_handler = std::move(handler);
        m_state->log.append(QStringLiteral("add video output"));
    }
    bool photoOutputSupportsJpeg() const override { return true; }
    void setMaxPhotoDimensions(QSize size) override
    {
        m_state->append(QStringLiteral("max dimensions %1x%2").arg(size.width()).arg(size.height()));
    }
    bool supportsVideoMirroring() const override { return true; }
    void setVideoMirrored(bool mirrored) override
    {
        QMutexLocker lock(&m_state->mutex);
        m_mirrored = mirrored;
        m_state->log.append((mirrored ? QStringLiteral("mirrored true") : QStringLiteral("mirrored false")));
    }
    bool supportsPhotoOrientation() const override { return true; }

    void startRunning() override
    {
        QMutexLocker lock(&m_state->mutex);
        m_running = true;
        // A second start must not list the session twice, or each round would send it two frames.
        if (!m_state->running.contains(this))
            m_state->running.append(this);
        m_state->log.append(QStringLiteral("start"));
    }
    void stopRunning() override
    {
        // Waits out a round of frames in progress, so once this returns the handler gets none
        // until the next start.
        QMutexLocker lock(&m_state->mutex);
        m_running = false;
        m_state->running.removeAll(this);
        m_state->log.append(QStringLiteral("stop"));
    }
    bool isRunning() const override { return m_running; }

    void capturePhoto(const CapturePhotoSettings &settings, CaptureCompletion completion) override
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->captures.append(settings);
        m_state->log.append(QStringLiteral("capture %1").arg(settings.serial));
        // Fixed here, so a later setCapturePhoto() or setCaptureError() does not change a capture
        // already asked for, even a held one.
        CaptureResult result = m_state->outcome();
        if (!m_state->captureDelay) {
            m_state->heldCaptures.append({std::move(completion), std::move(result)});
            return;
        }
        // The context object brings the completion to the thread that made the session, which
        // needs a running event loop. Even a delay of 0 is never run inside this call, so the
        // completion does not meet the lock held here.
        QTimer::singleShot(*m_state->captureDelay, m_context.get(),
            [completion = std::move(completion), result = std::move(result)] { completion(result); });
    }

    // Under the state's lock.
    void sendFrame(const QImage &card, const QImage &mirroredCard)
    {
        // Frames are dropped until the session has both a handler and an input; removeInputs()
        // stops them again without stopping the session.
        if (m_handler && !m_inputs.isEmpty())
            m_handler(m_mirrored ? mirroredCard : card);
    }

private:
    std::shared_ptr<FakeCameraBackend::State> m_state;
    std::unique_ptr<QObject> m_context;
    QList<std::shared_ptr<CameraInput>> m_inputs;
    FrameHandler m_handler;
    bool m_mirrored = false;
    // Atomic because isRunning() reads it without the lock.
    std::atomic<bool> m_running = false;
};

// The thread that sends timed frames.
class FrameThread : public QThread
{
public:
    explicit FrameThread(std::weak_ptr<FakeCameraBackend::State> state)
        : m_state(std::move(state))
    { }
    void run() override
    {
        // Made inside run(), so that the timer belongs to this thread and ticks in the event loop
        // started below.
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this, &timer] {
            const auto state = m_state.lock();
            if (!state)
                return;
            double fps = 0;
            {
                // The lock covers this read alone, as sendFrames() takes the same mutex again.
                QMutexLocker lock(&state->mutex);
                fps = state->framesPerSecond;
            }
            // At 30 frames a second, 1000 / 30 rounds to 33 ms. At a rate of 0 the timer idles at
            // 100 ms, just to notice a new rate.
            const int interval = fps > 0 ? int(std::lround(1000.0 / fps)) : 100;
            if (timer.interval() != interval)
                timer.setInterval(interval);
            if (fps > 0)
                state->sendFrames();
        });
        timer.start(100);
        exec();
    }

private:
    // Weak, so the thread does not keep the state alive; a tick that finds it gone does nothing.
    std::weak_ptr<FakeCameraBackend::State> m_state;
};

} // namespace

void FakeCameraBackend::State::sendFrames()
{
    // Held while the handlers run, which keeps the listed sessions from being destroyed under the
    // loop. A handler must therefore not call anything that takes this lock, such as stopRunning()
    // or log().
    QMutexLocker lock(&mutex);
    const QImage plain = cardFor(false);
    const QImage mirrored = cardFor(true);
    // Copies of the cards share their pixels; a handler gets the one frame.
    for (FakeSession *session : std::as_const(running))
        session->sendFrame(plain, mirrored);
}

FakeCameraBackend::FakeCameraBackend()
    : m_state(std::make_shared<State>())
{
    m_state->devices = phoneDevices();
}

FakeCameraBackend::~FakeCameraBackend()
{
    // A device thread stuck in a probe is freed first, then the frame thread is ended and waited
    // for before its object goes, and last the held captures get their results.
    releaseDeviceProbes();
    if (m_frameThread) {
        m_frameThread->quit();
        m_frameThread->wait();
    }
    finishCaptures();
}

QList<CameraDevice> FakeCameraBackend::phoneDevices()
{
    // The three flags after the position are hasFlash, isConnected and isSuspended: both cameras
    // are connected, and only the back one has a flash.
    return {
        CameraDevice {"back", QStringLiteral("Back Camera"), CameraPosition::back, true, true, false,
            {QSize(4032, 3024), QSize(1920, 1080), QSize(3024, 4032)}},
        CameraDevice {"front", QStringLiteral("Front Camera"), CameraPosition::front, false, true, false,
            {QSize(1280, 960), QSize(960, 1280)}},
    };
}

void FakeCameraBackend::setDevices(QList<CameraDevice> devices)
{
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->devices = std::move(devices);
    }
    // Sent once the new list is stored and the lock is free, so a watch that looks again finds the
    // new devices.
    devicesChanged();
}

void FakeCameraBackend::setDefaultDevice(std::optional<CameraDevice> device)
{
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->defaultDevice = std::move(device);
    }
    devicesChanged();
}

void FakeCameraBackend::setAuthorizationStatus(CameraAuthorizationStatus status)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->status = status;
}

void FakeCameraBackend::setAccessAnswer(std::optional<bool> answer)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->accessAnswer = answer;
}

void FakeCameraBackend::answerAccess(bool granted)
{
    {
        QMutexLocker lock(&m_state->mutex);
        // Stored before any waiter resumes, so a coroutine that asks again gets the settled answer
        // at once.
        m_state->status = granted ? CameraAuthorizationStatus::authorized : CameraAuthorizationStatus::denied;
    }
    // Answers all open questions together. The list is emptied first, because a resumed coroutine
    // runs right here and may change it; the lock is free by then, as requestAccess() takes it on
    // resuming.
    const auto questions = std::exchange(m_state->questions, {});
    for (const auto &question : questions) {
        question->answer = granted;
        // Clearing the handle makes sure it is resumed once only. A question without a waiter
        // keeps its answer for await_ready().
        if (const auto waiter = std::exchange(question->waiter, {}))
            waiter.resume();
    }
    emit accessAnswered(granted);
}

int FakeCameraBackend::openAccessQuestions() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->openQuestions;
}

void FakeCameraBackend::failAt(std::optional<Step> step)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->failing = step;
}

void FakeCameraBackend::setCapturePhoto(int exifOrientation)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->captureOutcome = exifOrientation;
}

void FakeCameraBackend::setCaptureError(QString description)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->captureOutcome = std::move(description);
}

void FakeCameraBackend::setCaptureDelay(std::optional<std::chrono::milliseconds> delay)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->captureDelay = delay;
}

void FakeCameraBackend::finishCaptures()
{
    QList<std::pair<CameraSession::CaptureCompletion, CaptureResult>> held;
    {
        QMutexLocker lock(&m_state->mutex);
        // Swapped out so that completions run unlocked, on the caller's thread. A capture one of
        // them starts may be held in turn and then waits for the next call.
        held.swap(m_state->heldCaptures);
    }
    for (auto &[completion, result] : held)
        completion(std::move(result));
}

void FakeCameraBackend::setFrames(QSize size, double framesPerSecond)
{
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->frameSize = size;
        m_state->framesPerSecond = framesPerSecond;
    }
    // The thread is made at the first positive rate and then kept. Later calls only change the
    // stored rate, which its timer picks up at the next tick; a rate of 0 stops timed frames but
    // not the thread.
    if (framesPerSecond > 0 && !m_frameThread) {
        m_frameThread = std::make_unique<FrameThread>(m_state);
        m_frameThread->start();
    }
}

QSize FakeCameraBackend::frameSize() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->frameSize;
}

void FakeCameraBackend::sendFrame()
{
    // Sends one round on the caller's thread, whatever the rate is; only running sessions get it.
    m_state->sendFrames();
}

QImage FakeCameraBackend::testCard(QSize size)
{
    QImage card(size, QImage::Format_RGB32);
    card.fill(QColor(0x60, 0x60, 0x60));
    QPainter painter(&card);
    static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    // A width of 640 gives bars of 91, which cover 637 pixels and leave a grey strip of 3 at the
    // right. The lower limit of 1 keeps bars visible on a card narrower than 7.
    const int barWidth = std::max(1, size.width() / 7);
    const int top = size.height() / 4;
    for (int i = 0; i < 7; ++i)
        painter.fillRect(i * barWidth, top, barWidth, size.height() / 2, bars[i]);
    // An arrow pointing up, left of centre: shows turning and mirroring.
    const qreal unit = size.height() / 8.0;
    // At 640x480 the unit is 60: the tip lies at about (213, 15) and the base at y = 87, clear of
    // the bars, which start at 120.
    const QPointF tip(size.width() / 3.0, unit * 0.25);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(QPolygonF({tip, tip + QPointF(unit * 0.6, unit * 1.2), tip + QPointF(-unit * 0.6, unit * 1.2)}));
    return card;
}

QStringList FakeCameraBackend::log() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->log;
}

void FakeCameraBackend::clearLog()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->log.clear();
}

QList<CapturePhotoSettings> FakeCameraBackend::captures() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->captures;
}

int FakeCameraBackend::sessionCount() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->sessions;
}

void FakeCameraBackend::holdDeviceProbes()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->probesHeld = true;
    // Each hold starts the count anew, so it tells how many probes reached the GUI thread since
    // then.
    m_state->guiThreadProbes = 0;
}

void FakeCameraBackend::releaseDeviceProbes()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->probesHeld = false;
    m_state->probesReleased.wakeAll();
}

int FakeCameraBackend::guiThreadProbes() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->guiThreadProbes;
}

QList<CameraDevice> FakeCameraBackend::devices()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->probe(lock);
    return m_state->devices;
}

std::optional<CameraDevice> FakeCameraBackend::defaultDevice()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->probe(lock);
    // A device set explicitly wins and need not be in the list. Otherwise the first one stands in,
    // which is the back camera for phoneDevices(); an empty list gives none.
    if (m_state->defaultDevice)
        return m_state->defaultDevice;
    if (!m_state->devices.isEmpty())
        return m_state->devices.first();
    return std::nullopt;
}

CameraAuthorizationStatus FakeCameraBackend::authorizationStatus()
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->status;
}

QCoro::Task<bool> FakeCameraBackend::requestAccess()
{
    std::optional<bool> answer;
    {
        QMutexLocker lock(&m_state->mutex);
        // Only notDetermined leads to a question. A settled status answers without suspending, and
        // restricted and denied both count as a refusal.
        if (m_state->status == CameraAuthorizationStatus::authorized)
            co_return true;
        if (m_state->status != CameraAuthorizationStatus::notDetermined)
            co_return false;
        // Read once, so a later setAccessAnswer() does not reach this question. The block ends
        // before the wait below, since answerAccess() needs the mutex.
        answer = m_state->accessAnswer;
        ++m_state->openQuestions;
    }
    // Keeps the state alive across the wait; what follows the co_await uses this copy and not the
    // member.
    const std::shared_ptr<State> state = m_state;
    bool granted = false;
    // The timer fires only when control is back in the event loop, so the question added below is
    // already in the list that answerAccess() takes.
    if (answer) {
        granted = *answer;
        // Answered later, as a platform's dialog would.
        QTimer::singleShot(0, this, [this, granted] { answerAccess(granted); });
    }
    // Suspends unless the answer is already there, and leaves its handle in the question for
    // answerAccess() to resume.
    struct Answer
    {
        std::shared_ptr<State::Question> question;
        bool await_ready() const { return question->answer.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { question->waiter = handle; }
        bool await_resume() const { return *question->answer; }
    };
    auto question = std::make_shared<State::Question>();
    m_state->questions.append(question);
    Answer waiting {question};
    granted = co_await waiting;
    // The question counts as open until its coroutine has resumed, so openAccessQuestions() can
    // still include it just after the status has changed.
    QMutexLocker lock(&state->mutex);
    --state->openQuestions;
    co_return granted;
}

std::unique_ptr<CameraSession> FakeCameraBackend::makeSession()
{
    // The session shares the state, so it can go on logging after the backend is gone.
    return std::make_unique<FakeSession>(m_state);
}

} // namespace mivora

#include "moc_FakeCameraBackend.cpp"
