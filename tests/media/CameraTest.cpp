/*
 * Drives Camera mostly through a fake backend that records session steps as lines of text, and
 * compares those lines, the camera's log and the capture settings with what is expected. Much of
 * the work is asynchronous, so tests wait for the first device probe or for a recorded line before
 * they assert, and clear the record when only later steps matter. Cameras made in the same test
 * share one fake, so devices, failures and answers set on it carry over. The rule tables need no
 * camera, and the last tests use the Qt Multimedia backend.
 */
#include "media/Camera.h"
#include "platform/camera/FakeCameraBackend.h"
#include "platform/camera/QtCameraBackend.h"
#include "ui/Images.h"

#include "support/TaskOutcome.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>

#include <memory>
#include <string>

namespace mivora::test {
namespace {

using Step = FakeCameraBackend::Step;

// Collects the lines of "mivora.camera" (all levels) while it lives.
class CameraLog
{
public:
    // The pointer is set before the handler is installed, since the handler finds its object
    // through it. The filter rule is needed because debug lines may be switched off by default.
    CameraLog()
    {
        active() = this;
        m_previous = qInstallMessageHandler(&CameraLog::handle);
        QLoggingCategory::setFilterRules(QStringLiteral("mivora.camera.debug=true"));
    }
    // The previous handler is put back before the pointer is cleared. The empty rules drop the
    // filter set by the constructor; they do not bring back rules that another caller had set
    // before.
    ~CameraLog()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previous);
        active() = nullptr;
    }
    // Returns a copy taken under the lock, because messages may arrive from other threads while a
    // test reads.
    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    bool has(const QString &line) const { return lines().contains(line); }

private:
    // A Qt message handler is a plain function without user data, so it reaches its object through
    // this one static pointer. Only one CameraLog may therefore live at a time.
    static CameraLog *&active()
    {
        static CameraLog *log = nullptr;
        return log;
    }
    // Lines of the camera category are kept and not passed on. Everything else goes to the handler
    // that was installed before, so other warnings still show up in the test output.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        CameraLog *log = active();
        if (log && context.category && qstrcmp(context.category, "mivora.camera") == 0) {
            QMutexLocker lock(&log->m_mutex);
            log->m_lines.append(message);
            return;
        }
        if (log && log->m_previous)
            log->m_previous(type, context, message);
    }
    mutable QMutex m_mutex;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// The display name is the id in capitals, which is why a device made as "selfie" appears in the
// log as SELFIE. By default it has no photo sizes and no flash.
CameraDevice device(const char *id, CameraPosition position, QList<QSize> sizes = {}, bool flash = false)
{
    return CameraDevice {id, QString::fromLatin1(id).toUpper(), position, flash, true, false, std::move(sizes)};
}

// A task without a value, as one with a value that tells it ended.
QCoro::Task<bool> ended(QCoro::Task<> task)
{
    // An exception of the task is thrown again here, so the value true is produced only when the
    // task ended normally.
    co_await std::move(task);
    co_return true;
}

// Each test gets a fresh fake and a fresh log. The log is declared first, so it is in place before
// the fake is made and is removed after the fake has been released.
class CameraTest : public ::testing::Test
{
protected:
    // The orientation manager is shared by the process, so an orientation set by one test would
    // leak into the captures of the next.
    void TearDown() override { OrientationManager::shared()->setType(DeviceOrientation::unknown); }

    // Starts the camera and waits until its session runs.
    void startRunning(Camera &camera)
    {
        // The end of start() does not prove that the session already runs, so the recorded "start"
        // line is awaited as well. A failed ASSERT in this helper leaves only the helper, not the
        // calling test.
        const auto started = awaitTask(ended(camera.start()));
        ASSERT_TRUE(started.done);
        // An older "start" line satisfies this too. Callers that restart a camera or use a second
        // one must clear the record or count the lines.
        ASSERT_TRUE(waitUntil([&] { return fake->log().contains(QStringLiteral("start")); }));
        ASSERT_TRUE(waitUntil([&] { return camera.devicesProbed(); }));
    }
    bool logged(const QString &line) const
    {
        return waitUntil([&] { return fake->log().contains(line); });
    }

    CameraLog log;
    std::shared_ptr<FakeCameraBackend> fake = std::make_shared<FakeCameraBackend>();
};

TEST_F(CameraTest, picksTheFirstDeviceAndCyclesThroughBackAndFront)
{
    struct Case
    {
        const char *name;
        QList<CameraDevice> devices;
        QList<QByteArray> cycle; // the device after creation, then after each switch
    };
    // A back camera wins at creation even when a front one is listed first. Switching alternates
    // between the first device of each side, so "tele" is never reached, and with a front camera
    // alone the switch stays on it.
    const Case cases[] = {
        {"back and front", {device("wide", CameraPosition::back), device("tele", CameraPosition::back),
                               device("selfie", CameraPosition::front)},
            {"wide", "selfie", "wide", "selfie"}},
        {"front only", {device("selfie", CameraPosition::front)}, {"selfie", "selfie"}},
        {"front listed first", {device("selfie", CameraPosition::front), device("wide", CameraPosition::back)},
            {"wide", "selfie", "wide"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake->setDevices(c.devices);
        Camera camera(fake);
        ASSERT_TRUE(waitUntil([&] { return camera.devicesProbed(); }));
        // Step 0 checks the device chosen at creation and step i the one after i switches. The
        // last round switches once more without a check.
        for (qsizetype i = 0; i < c.cycle.size(); ++i) {
            ASSERT_TRUE(camera.captureDevice());
            EXPECT_EQ(camera.captureDevice()->id, c.cycle[i]) << "step " << i;
            camera.switchCaptureDevice();
        }
    }
    // The log gathers lines over all three cases, so this line may come from any of them.
    EXPECT_TRUE(log.has(QStringLiteral("Using capture device: SELFIE")));
}

TEST_F(CameraTest, withoutAnyCameraNothingIsConfiguredAndCapturesFail)
{
    fake->setDevices({});
    Camera camera(fake);
    ASSERT_TRUE(waitUntil([&] { return camera.devicesProbed(); }));
    EXPECT_FALSE(camera.captureDevice());
    awaitTask(ended(camera.start()));
    // The message can come after start() has ended, so it is awaited before the checks that
    // nothing was configured.
    ASSERT_TRUE(waitUntil([&] { return log.has(QStringLiteral("Failed to obtain video input.")); }));
    EXPECT_FALSE(log.lines().join('\n').contains(QStringLiteral("Using capture device")));
    EXPECT_FALSE(camera.isCaptureSessionConfigured());
    // A camera that was never configured has no photo output, so the capture ends with an error
    // instead of waiting for a result.
    const auto photo = awaitTask(camera.takePhoto());
    ASSERT_TRUE(errorOf<CameraError>(photo));
    EXPECT_EQ(errorOf<CameraError>(photo)->code(), CameraError::Code::missingPhotoOutput);
}

TEST_F(CameraTest, mirrorsFramesOnlyFromTheFrontCamera)
{
    Camera camera(fake);
    startRunning(camera);
    EXPECT_TRUE(fake->log().contains(QStringLiteral("mirrored false")));
    fake->clearLog();
    camera.switchCaptureDevice();
    ASSERT_TRUE(logged(QStringLiteral("mirrored true")));
    // The switch replaces the input inside one begin and commit pair and sets mirroring before the
    // commit. The outputs are not touched, so no line for them may appear.
    EXPECT_EQ(fake->log(),
        QStringList({"begin", "remove inputs", "input front", "add input front", "mirrored true", "commit"}));
    camera.switchCaptureDevice();
    EXPECT_TRUE(logged(QStringLiteral("mirrored false")));
}

TEST_F(CameraTest, theGuiThreadNeverAsksTheBackendForDevices)
{
    Camera camera(fake);
    ASSERT_TRUE(waitUntil([&] { return camera.devicesProbed(); }));
    startRunning(camera);
    // Held from now on: a look on the GUI thread would be counted (and wait).
    fake->holdDeviceProbes();
    // Probes are blocked now, so the switch and the list queries below can only be answered from
    // devices the camera already holds.
    camera.switchCaptureDevice();
    EXPECT_TRUE(camera.isUsingFrontCaptureDevice());
    EXPECT_EQ(camera.availableCaptureDevices().size(), 2);
    EXPECT_EQ(camera.frontCaptureDevices().size(), 1);
    ASSERT_TRUE(logged(QStringLiteral("mirrored true")));
    camera.switchCaptureDevice();
    EXPECT_FALSE(camera.isUsingFrontCaptureDevice());
    EXPECT_EQ(fake->guiThreadProbes(), 0);
    EXPECT_TRUE(logged(QStringLiteral("mirrored false")));
    // Lets held probes go on before the camera is destroyed at the end of the test.
    fake->releaseDeviceProbes();
}

TEST_F(CameraTest, aChangeOfDevicesReachesACameraMadeAfterTheFirstWent)
{
    {
        Camera first(fake);
        ASSERT_TRUE(waitUntil([&] { return first.devicesProbed(); }));
    }
    // The first camera is gone by now, so this one has to receive device changes without relying
    // on anything that camera owned.
    Camera camera(fake);
    ASSERT_TRUE(waitUntil([&] { return camera.devicesProbed(); }));
    QSignalSpy changed(&camera, &Camera::devicesChanged);
    const CameraDevice plugged = device("usb", CameraPosition::front);
    fake->setDevices({device("back", CameraPosition::back), plugged});
    ASSERT_TRUE(waitUntil([&] { return camera.frontCaptureDevices() == QList<CameraDevice> {plugged}; }));
    // At least one signal is required and no exact number, since one change of devices may be
    // announced more than once.
    EXPECT_GE(changed.count(), 1);
    camera.switchCaptureDevice();
    ASSERT_TRUE(camera.captureDevice());
    EXPECT_EQ(camera.captureDevice()->id, QByteArray("usb"));
    // Unplugged: gone from the camera's list, and its default follows.
    fake->setDevices({});
    // The default device is set apart from the list, so both are cleared and both are awaited.
    fake->setDefaultDevice(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return camera.allCaptureDevices().isEmpty() && !camera.defaultCaptureDevice(); }));
    EXPECT_TRUE(camera.availableCaptureDevices().isEmpty());
}

TEST_F(CameraTest, eachAccessStatusGivesItsLineAndAnswer)
{
    struct Case
    {
        CameraAuthorizationStatus status;
        std::optional<bool> answer;
        const char *line;
        bool granted;
    };
    // The answer matters only for notDetermined, so the other rows leave it empty. The two
    // notDetermined rows log the same line and differ only in what the user answers.
    const Case cases[] = {
        {CameraAuthorizationStatus::authorized, {}, "Camera access authorized.", true},
        {CameraAuthorizationStatus::denied, {}, "Camera access denied.", false},
        {CameraAuthorizationStatus::restricted, {}, "Camera library access restricted.", false},
        {CameraAuthorizationStatus::notDetermined, true, "Camera access not determined.", true},
        {CameraAuthorizationStatus::notDetermined, false, "Camera access not determined.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        fake->setAuthorizationStatus(c.status);
        fake->setAccessAnswer(c.answer);
        Camera camera(fake);
        // The device line comes from the first look, on its own time.
        ASSERT_TRUE(waitUntil([&] { return camera.devicesProbed(); }));
        const auto outcome = awaitTask(camera.checkAuthorization());
        ASSERT_TRUE(outcome.done);
        EXPECT_EQ(*outcome.value, c.granted);
        EXPECT_EQ(log.lines().last(), QString::fromLatin1(c.line));
    }
    // Refused: start logs and leaves the session alone.
    fake->setAuthorizationStatus(CameraAuthorizationStatus::denied);
    Camera camera(fake);
    ASSERT_TRUE(waitUntil([&] { return camera.devicesProbed(); }));
    // Cleared after the probe, so a "begin" found below could only come from the refused start.
    fake->clearLog();
    awaitTask(ended(camera.start()));
    EXPECT_EQ(log.lines().last(), QStringLiteral("Camera access was not authorized."));
    EXPECT_FALSE(fake->log().contains(QStringLiteral("begin")));
}

TEST_F(CameraTest, sessionWorkWaitsWhileTheAccessQuestionIsOpen)
{
    Camera camera(fake);
    startRunning(camera);
    fake->setAuthorizationStatus(CameraAuthorizationStatus::notDetermined);
    // With no answer set the question stays open until answerAccess is called, which holds start()
    // in the middle.
    fake->setAccessAnswer(std::nullopt);
    const auto started = startTask(ended(camera.start()));
    ASSERT_TRUE(waitUntil([&] { return fake->openAccessQuestions() == 1; }));
    camera.switchCaptureDevice();
    camera.stop();
    // Gives the switch and the stop ample chance to run too early. If they did, clearLog would
    // wipe their lines and the full list below would not match.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    fake->clearLog();
    fake->answerAccess(true);
    // The session was already running, but its old "start" line has been cleared, so the one
    // awaited next is new.
    ASSERT_TRUE(waitUntil([&] { return started->done; }));
    ASSERT_TRUE(logged(QStringLiteral("start")));
    // Everything dispatched during the question ran after the answer, in order.
    EXPECT_EQ(fake->log(), QStringList({"begin", "remove inputs", "input front", "add input front",
                               "mirrored true", "commit", "stop", "start"}));
}

TEST_F(CameraTest, aFailedConfigurationStepLeavesTheCameraCreatedUntilTheNextStart)
{
    const std::pair<Step, const char *> cases[] = {
        {Step::makeInput, "Failed to obtain video input."},
        {Step::addInput, "Unable to add device input to capture session."},
        {Step::addPhotoOutput, "Unable to add photo output to capture session."},
        {Step::addVideoOutput, "Unable to add video output to capture session."},
    };
    for (const auto &[step, line] : cases) {
        SCOPED_TRACE(line);
        fake->failAt(step);
        Camera camera(fake);
        // Removes lines of the previous case, whose successful restart recorded "start" and "add
        // photo output".
        fake->clearLog();
        awaitTask(ended(camera.start()));
        // The commit is recorded although a step failed, so a configuration that was begun is
        // closed on the failure path as well.
        ASSERT_TRUE(logged(QStringLiteral("commit")));
        EXPECT_TRUE(log.has(QString::fromLatin1(line)));
        EXPECT_FALSE(camera.isCaptureSessionConfigured());
        EXPECT_FALSE(fake->log().contains(QStringLiteral("start")));
        // This also holds when the video output is the step that fails, so both outputs have to be
        // checked before the first of them is added.
        EXPECT_FALSE(fake->log().contains(QStringLiteral("add photo output")));

        // The same camera is started again with no step failing. A failed attempt must leave
        // nothing behind that blocks a full configuration.
        fake->failAt(std::nullopt);
        startRunning(camera);
        EXPECT_TRUE(camera.isCaptureSessionConfigured());
    }
}

TEST_F(CameraTest, startsOnceAndRestartsAfterStopWithoutConfiguringAgain)
{
    Camera camera(fake);
    startRunning(camera);
    // A start while the session runs must record nothing; a second "start" before the "stop" would
    // break the list below.
    awaitTask(ended(camera.start()));
    camera.stop();
    ASSERT_TRUE(logged(QStringLiteral("stop")));
    startRunning(camera);
    // The wait in startRunning is already met by the first "start", so the second one is counted
    // here.
    ASSERT_TRUE(waitUntil([&] { return fake->log().count(QStringLiteral("start")) == 2; }));
    const QStringList sessionLog = fake->log();
    EXPECT_EQ(sessionLog.count(QStringLiteral("add photo output")), 1);
    // The list is cut from the first commit on, so a second configuration after the stop would
    // show up as extra lines.
    EXPECT_EQ(sessionLog.mid(sessionLog.indexOf(QStringLiteral("commit"))),
        QStringList({"commit", "start", "stop", "start"}));
    EXPECT_TRUE(fake->log().contains(QStringLiteral("max dimensions 1920x1080")));
}

TEST_F(CameraTest, aCaptureErrorIsLoggedAndThrown)
{
    Camera camera(fake);
    startRunning(camera);
    fake->setCaptureError(QStringLiteral("The sensor overheated."));
    const auto photo = awaitTask(camera.takePhoto());
    ASSERT_TRUE(photo.done);
    ASSERT_TRUE(errorOf<CameraBackendError>(photo));
    EXPECT_EQ(errorOf<CameraBackendError>(photo)->localizedDescription(), QStringLiteral("The sensor overheated."));
    EXPECT_TRUE(log.has(QStringLiteral("Error capturing photo: The sensor overheated.")));
    // A failed capture has to clear the pending state, or every later one would be refused as
    // still in progress.
    EXPECT_FALSE(camera.isCapturePending());
}

TEST_F(CameraTest, everyCaptureGetsSettingsOfItsOwn)
{
    // The sizes of the back camera have 1200, 1200 and 200 pixels, so 20x10 is expected. The front
    // camera differs in both its 8x6 size and its missing flash, which would show if the settings
    // followed the switch.
    fake->setDevices({device("wide", CameraPosition::back, {QSize(40, 30), QSize(30, 40), QSize(20, 10)}, true),
        device("selfie", CameraPosition::front, {QSize(8, 6)})});
    Camera camera(fake);
    startRunning(camera);
    // The orientation is set before the capture because it goes into that capture's settings.
    // Device landscapeLeft becomes video landscapeRight, and faceUp below gives no orientation at
    // all.
    OrientationManager::shared()->setType(DeviceOrientation::landscapeLeft);
    const auto first = awaitTask(camera.takePhoto());
    ASSERT_TRUE(first.value);
    OrientationManager::shared()->setType(DeviceOrientation::faceUp);
    camera.switchCaptureDevice();
    ASSERT_TRUE(awaitTask(camera.takePhoto()).value);

    const QList<CapturePhotoSettings> captures = fake->captures();
    // An ASSERT, because the next lines index both entries.
    ASSERT_EQ(captures.size(), 2);
    EXPECT_NE(captures[0].serial, captures[1].serial);
    for (const CapturePhotoSettings &settings : captures) {
        EXPECT_TRUE(settings.jpeg);
        EXPECT_TRUE(settings.prioritizeSpeed);
        EXPECT_FALSE(settings.highResolution);
        // From the input added at configuration, also after the switch.
        EXPECT_EQ(settings.flashMode, FlashMode::auto_);
        EXPECT_EQ(settings.maxPhotoDimensions, QSize(20, 10));
    }
    EXPECT_EQ(captures[0].videoOrientation, VideoOrientation::landscapeRight);
    EXPECT_EQ(captures[1].videoOrientation, std::nullopt);
    // The photo decodes with its orientation.
    const auto oriented = images::fromPhoto(first.value->fileData);
    ASSERT_TRUE(oriented);
    EXPECT_EQ(oriented->orientation, ImageOrientation::up);

    // A camera configured with the front device from the start: no flash gives off, and an empty
    // list of sizes gives no dimensions.
    fake->setDevices({device("selfie", CameraPosition::front)});
    Camera frontOnly(fake);
    // The first camera's "start" line would otherwise satisfy the wait in startRunning before this
    // session runs.
    fake->clearLog();
    startRunning(frontOnly);
    ASSERT_TRUE(awaitTask(frontOnly.takePhoto()).value);
    EXPECT_EQ(fake->captures().last().flashMode, FlashMode::off);
    EXPECT_EQ(fake->captures().last().maxPhotoDimensions, std::nullopt);
}

TEST(CameraRules, smallestDimensionsByPixelCountFirstOfEquals)
{
    // In the second row 1920x1080 has 2073600 pixels, the fewest of the three. The fourth row is a
    // tie at 400, won by the first entry. The last compares 10000000000 with 9999999999 pixels, so
    // the product needs more than 32 bits and an exact type.
    const std::pair<QList<QSize>, std::optional<QSize>> cases[] = {
        {{}, std::nullopt},
        {{QSize(4032, 3024), QSize(1920, 1080), QSize(3840, 2160)}, QSize(1920, 1080)},
        {{QSize(100, 100), QSize(50, 50)}, QSize(50, 50)},
        {{QSize(40, 10), QSize(10, 40), QSize(20, 20)}, QSize(40, 10)},
        {{QSize(100000, 100000), QSize(99999, 100001)}, QSize(99999, 100001)},
    };
    for (const auto &[sizes, expected] : cases)
        EXPECT_EQ(Camera::smallestDimensions(sizes), expected) << sizes.size();
}

TEST(CameraRules, videoOrientationFollowsTheDeviceElseTheScreen)
{
    using D = DeviceOrientation;
    using V = VideoOrientation;
    struct Case
    {
        D device;
        D screen;
        std::optional<V> expected;
    };
    // Left and right swap between device and video. The screen counts only while the device
    // orientation is unknown: lying face up gives nothing even with a portrait screen. The swap
    // applies to the screen as well, as landscapeRight becomes landscapeLeft.
    const Case cases[] = {
        {D::portrait, D::landscapeLeft, V::portrait},
        {D::portraitUpsideDown, D::portrait, V::portraitUpsideDown},
        {D::landscapeLeft, D::portrait, V::landscapeRight},
        {D::landscapeRight, D::portrait, V::landscapeLeft},
        {D::faceUp, D::portrait, std::nullopt},
        {D::faceDown, D::portrait, std::nullopt},
        {D::unknown, D::landscapeRight, V::landscapeLeft},
        {D::unknown, D::portrait, V::portrait},
        {D::unknown, D::unknown, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Camera::videoOrientation(c.device, c.screen), c.expected)
            << int(c.device) << " / " << int(c.screen);
}

TEST_F(CameraTest, aSecondCaptureWhileOneIsPendingFailsAtOnce)
{
    Camera camera(fake);
    startRunning(camera);
    // Without a delay value the fake holds captures back until finishCaptures, which keeps the
    // first one pending for as long as the test needs.
    fake->setCaptureDelay(std::nullopt);
    const auto first = startTask(camera.takePhoto());
    // The second capture is tried only once the first has reached the backend, so the order of the
    // two is certain.
    ASSERT_TRUE(waitUntil([&] { return fake->captures().size() == 1; }));
    const auto second = awaitTask(camera.takePhoto());
    ASSERT_TRUE(errorOf<CameraError>(second));
    EXPECT_EQ(errorOf<CameraError>(second)->code(), CameraError::Code::captureInProgress);
    // The refusal must not disturb the capture that is still running.
    EXPECT_FALSE(first->done);
    fake->finishCaptures();
    ASSERT_TRUE(waitUntil([&] { return first->done; }));
    EXPECT_TRUE(first->value);
    // The next capture is accepted again.
    fake->setCaptureDelay(std::chrono::milliseconds(0));
    EXPECT_TRUE(awaitTask(camera.takePhoto()).value);
}

TEST_F(CameraTest, destroyingTheCameraEndsItsSessionAndItsPendingCapture)
{
    // Held by a pointer so that the camera can be destroyed in the middle of the test, while its
    // capture is still open.
    auto camera = std::make_unique<Camera>(fake);
    startRunning(*camera);
    fake->setCaptureDelay(std::nullopt);
    const auto pending = startTask(camera->takePhoto());
    ASSERT_TRUE(waitUntil([&] { return fake->captures().size() == 1; }));
    fake->clearLog();
    camera.reset();
    // Compared without any wait, so the destructor may return only after the session has been
    // stopped, emptied and released.
    EXPECT_EQ(fake->log(), QStringList({"stop", "remove inputs", "session gone"}));
    ASSERT_TRUE(waitUntil([&] { return pending->done; }));
    ASSERT_TRUE(errorOf<CameraError>(*pending));
    // The waiting caller gets an error instead of being left suspended for good.
    EXPECT_EQ(errorOf<CameraError>(*pending)->code(), CameraError::Code::missingPhotoOutput);
    // The late result goes nowhere.
    fake->finishCaptures();
    // One turn of the event loop, so that a result still on its way would be delivered now, with
    // the camera already gone.
    QCoreApplication::processEvents();
}

TEST_F(CameraTest, previewKeepsOnlyTheNewestFrameFromTheFirstRead)
{
    Camera camera(fake);
    startRunning(camera);
    fake->sendFrame();
    const std::shared_ptr<FrameMailbox> frames = camera.previewStream();
    EXPECT_TRUE(frames->take().isNull()); // sent before the first read
    int told = 0;
    // The mailbox is its own context object, so the connection ends with it.
    QObject::connect(frames.get(), &FrameMailbox::frameAvailable, frames.get(), [&] { ++told; });
    fake->setFrames(QSize(32, 16), 0);
    fake->sendFrame();
    fake->sendFrame();
    fake->sendFrame();
    // Three frames give one signal, because a new one is due only after the waiting frame has been
    // taken. The second and third each replace an untaken frame, which makes two replaced.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(frames->replacedCount(), 2u);
    const QImage frame = frames->take();
    EXPECT_EQ(frame.size(), QSize(32, 16));
    // Taking a frame empties the mailbox, so the next frame is announced again and the count of
    // signals rises to two.
    EXPECT_TRUE(frames->take().isNull());
    fake->sendFrame();
    EXPECT_EQ(told, 2);
}

// Records the thread of each look at Qt's devices.
class WatchedQtBackend : public QtCameraBackend
{
public:
    // Notes the calling thread and then asks Qt as usual. The lock is held during the query too,
    // so looks() waits for a running look to end.
    QList<CameraDevice> devices() override
    {
        QMutexLocker lock(&mutex);
        threads.append(QThread::currentThread());
        return QtCameraBackend::devices();
    }
    // A QPointer turns null when its thread object is deleted, so a test can notice that a
    // recorded thread is gone without touching it.
    QList<QPointer<QThread>> looks() const
    {
        QMutexLocker lock(&mutex);
        return threads;
    }

private:
    mutable QMutex mutex;
    QList<QPointer<QThread>> threads;
};

// Qt Multimedia sets its device monitor up on the thread that first looks at
// the devices and follows it there: that thread outlives the cameras, and
// every look, a later camera's too, is made there.
TEST(QtCameraBackend, everyLookIsOnOneThreadThatOutlivesTheCameras)
{
    const auto backend = std::make_shared<WatchedQtBackend>();
    {
        Camera first(backend);
        ASSERT_TRUE(waitUntil([&] { return first.devicesProbed(); }));
        // Starting the session as well puts looks made during configuration, not just the first
        // probe, under the check below.
        awaitTask(ended(first.start()));
    }
    ASSERT_FALSE(backend->looks().isEmpty());
    const QPointer<QThread> looker = backend->looks().first();
    ASSERT_TRUE(looker) << "the thread of the first look ended with the first camera";
    // The thread object could still exist after its run has ended, so being alive is checked
    // separately from not being null.
    EXPECT_FALSE(looker->isFinished());
    EXPECT_NE(looker, QThread::currentThread());
    EXPECT_EQ(looker, camera::deviceThread());
    // Uses the same backend, so its looks join the recorded ones and the loop covers both cameras.
    Camera second(backend);
    ASSERT_TRUE(waitUntil([&] { return second.devicesProbed(); }));
    for (const QPointer<QThread> &thread : backend->looks())
        EXPECT_EQ(thread, looker);
}

TEST(QtCameraBackend, withoutCamerasTheCameraCannotStart)
{
    // This backend sees the real hardware, so the outcome depends on the machine. The list is
    // judged only after the probe, and the test is skipped where a camera is found.
    const auto backend = std::make_shared<QtCameraBackend>();
    CameraLog log;
    Camera camera(backend);
    ASSERT_TRUE(waitUntil([&] { return camera.devicesProbed(); }));
    if (!camera.allCaptureDevices().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    EXPECT_FALSE(camera.captureDevice());
    // With access granted the start gets past the authorization check, so the failure awaited
    // below comes from the missing input.
    EXPECT_EQ(backend->authorizationStatus(), CameraAuthorizationStatus::authorized);
    awaitTask(ended(camera.start()));
    ASSERT_TRUE(waitUntil([&] { return log.has(QStringLiteral("Failed to obtain video input.")); }));
    EXPECT_TRUE(errorOf<CameraError>(awaitTask(camera.takePhoto())));
}

} // namespace
} // namespace mivora::test
