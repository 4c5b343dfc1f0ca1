/*
 * Runs CameraViewController on a fake camera and checks the states it passes through, the session
 * steps the fake logs and the haptics it fires. The fixture registers one shared fake before a
 * screen is made, so a test steers devices, access and capture results on the same object the
 * screen talks to. Work ends asynchronously: tests poll with waitUntil for what must happen, and
 * call settle before checking what must not. The log keeps entries from earlier steps, so it is
 * cleared where an old entry would answer the check.
 */
#include "media/CameraViewController.h"
#include "platform/camera/FakeCameraBackend.h"

#include "media/MediaTestSupport.h"
#include "support/ConsoleCapture.h"
#include "support/Wait.h"

#include <QSignalSpy>

namespace mivora::test {
namespace {

using State = CameraViewController::State;

// The screen's logic on a fake camera, with recording haptics on a manual clock.
class CameraScreenTest : public MediaTest
{
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        // The factory holds its own shared_ptr and returns the same instance on each call, so
        // settings made on the fake reach a screen that already exists.
        keys::cameraBackend().register_([backend = fake] { return std::shared_ptr<CameraBackend>(backend); });
    }

    bool sessionDid(const QString &line) const
    {
        // Polls instead of looking once, since a session step may be logged after the screen has
        // changed state. An older entry with the same text satisfies it too.
        return waitUntil([&] { return fake->log().contains(line); });
    }
    // A screen that appeared and went live.
    std::unique_ptr<CameraViewController> liveScreen()
    {
        auto screen = std::make_unique<CameraViewController>();
        screen->appear();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns one.
        EXPECT_TRUE(waitUntil([&] { return screen->state() == State::Live; }));
        // Waiting for the log entry as well means that a later clearLog() cannot run before it and
        // leave a late "start" behind.
        EXPECT_TRUE(sessionDid(QStringLiteral("start")));
        return screen;
    }

    std::shared_ptr<FakeCameraBackend> fake = std::make_shared<FakeCameraBackend>();
};

TEST_F(CameraScreenTest, movesThroughItsStates)
{
    auto screen = liveScreen();
    EXPECT_FALSE(screen->sheetPresented());
    fake->setCapturePhoto(6); // stored turned: shown upright it is 48 × 64
    screen->take();
    ASSERT_TRUE(waitUntil([&] { return screen->state() == State::Captured; }));
    // The turn has to be applied to the image itself: unturned, the size would read 64 × 48.
    EXPECT_EQ(screen->capturedImage().size(), QSize(48, 64));
    EXPECT_TRUE(sessionDid(QStringLiteral("stop")));

    fake->clearLog();
    // One call serves two buttons: with a photo captured it retakes, while live it switches the
    // camera. The state beforehand decides which is tested.
    screen->switchOrRetake(); // retake
    // Read without a wait, so retaking must change the state before the call returns.
    EXPECT_EQ(screen->state(), State::Live);
    EXPECT_FALSE(screen->hasCapturedImage());
    EXPECT_TRUE(sessionDid(QStringLiteral("start")));
    // A retake restarts the session as it was set up. This entry would mean that it had been
    // configured a second time.
    EXPECT_FALSE(fake->log().contains(QStringLiteral("add photo output")));

    screen->switchOrRetake(); // switch
    EXPECT_TRUE(sessionDid(QStringLiteral("add input front")));

    // A failed capture leaves nothing captured.
    fake->setCaptureError(QStringLiteral("Busy."));
    screen->take();
    // The state cannot be waited for here, because it is Live before the capture and Live again
    // after it fails.
    ASSERT_TRUE(waitUntil([&] { return !screen->capturePending(); }));
    EXPECT_EQ(screen->state(), State::Live);
}

// The screen answers at once while the system still probes its cameras:
// made and appeared, it has asked the backend nothing on the GUI thread and
// waits in its starting state; once the probe ends it goes live.
TEST_F(CameraScreenTest, showsAtOnceWhileTheCamerasAreProbed)
{
    fake->holdDeviceProbes();
    auto screen = std::make_unique<CameraViewController>();
    screen->appear();
    settle();
    EXPECT_EQ(fake->guiThreadProbes(), 0);
    EXPECT_EQ(screen->state(), State::Starting);
    EXPECT_FALSE(screen->sheetPresented());
    EXPECT_FALSE(fake->log().contains(QStringLiteral("start")));

    fake->releaseDeviceProbes();
    EXPECT_TRUE(waitUntil([&] { return screen->state() == State::Live; }));
    EXPECT_TRUE(sessionDid(QStringLiteral("start")));
    // Counted again after going live, so that a probe made on the GUI thread during the start is
    // caught too.
    EXPECT_EQ(fake->guiThreadProbes(), 0);
}

TEST_F(CameraScreenTest, withoutCameraOrAccessShowsTheSymbolAndTheSheet)
{
    struct Case
    {
        const char *name;
        QList<CameraDevice> devices;
        CameraAuthorizationStatus status;
    };
    const Case cases[] = {
        {"no camera", {}, CameraAuthorizationStatus::authorized},
        {"access denied", FakeCameraBackend::phoneDevices(), CameraAuthorizationStatus::denied},
        {"access refused when asked", FakeCameraBackend::phoneDevices(), CameraAuthorizationStatus::notDetermined},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake->setDevices(c.devices);
        fake->setAuthorizationStatus(c.status);
        // This answer matters to the last case, where access is still undecided; the first two
        // begin with a settled status.
        fake->setAccessAnswer(false);
        ConsoleCapture console;
        CameraViewController screen;
        screen.appear();
        ASSERT_TRUE(waitUntil([&] { return screen.state() == State::Unavailable && screen.sheetPresented(); }));
        settle();
        // The whole output is compared after settling, so a message printed twice would fail as
        // well.
        EXPECT_EQ(console.take(), "\"Camera is not available.\"\n");
        EXPECT_FALSE(fake->log().contains(QStringLiteral("start")));
    }
}

TEST_F(CameraScreenTest, closingTheSheetStartsTheCameraWithAccessElseClosesTheScreen)
{
    fake->setAuthorizationStatus(CameraAuthorizationStatus::denied);
    {
        // The block ends this screen before the second one is made, so the two never share the
        // fake at the same time.
        CameraViewController screen;
        QSignalSpy dismissed(&screen, &CameraViewController::dismissRequested);
        screen.appear();
        ASSERT_TRUE(waitUntil([&] { return screen.sheetPresented(); }));
        screen.sheetDismissed();
        ASSERT_TRUE(waitUntil([&] { return dismissed.count() == 1; }));
        EXPECT_FALSE(fake->log().contains(QStringLiteral("start")));
    }
    CameraViewController screen;
    QSignalSpy dismissed(&screen, &CameraViewController::dismissRequested);
    screen.appear();
    ASSERT_TRUE(waitUntil([&] { return screen.sheetPresented(); }));
    // Changed while the sheet is up: the screen must read the status afresh on closing and not
    // reuse the denial it met in appear().
    fake->setAuthorizationStatus(CameraAuthorizationStatus::authorized); // granted in the settings
    screen.sheetDismissed();
    ASSERT_TRUE(waitUntil([&] { return !screen.sheetPresented(); }));
    EXPECT_TRUE(sessionDid(QStringLiteral("start")));
    // Frames show at once.
    EXPECT_TRUE(waitUntil([&] { return screen.state() == State::Live; }));
    EXPECT_EQ(dismissed.count(), 0);
}

TEST_F(CameraScreenTest, theShutterFlashesAndKnocksThenStopsTheCamera)
{
    auto screen = liveScreen();
    fake->clearLog();
    screen->take();
    ASSERT_TRUE(waitUntil([&] { return screen->state() == State::Captured; }));
    // Waited for separately, as the captured state does not promise that the knock has been fired
    // yet.
    ASSERT_TRUE(waitUntil([&] { return fired().size() == 1; }));
    EXPECT_EQ(fired().first().kind, HapticCall::Kind::impactFired);
    EXPECT_EQ(fired().first().value, 1.0);
    const auto made = haptics->calls(HapticCall::Kind::generatorMade);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first().generator, HapticGeneratorKind::impactMedium);
    EXPECT_TRUE(sessionDid(QStringLiteral("stop")));
}

// Both options are on unless the screen is told otherwise: off, the screen
// does not ask for access by itself, and the shutter neither flashes nor knocks.
TEST_F(CameraScreenTest, optionsTurnOffTheAccessQuestionAndTheShutterFeedback)
{
    EXPECT_TRUE(CameraViewOptions::default_().automaticallyRequestAuthorization);
    EXPECT_TRUE(CameraViewOptions::default_().isTakePictureFeedbackEnabled);
    EXPECT_EQ(CameraViewController().options(), CameraViewOptions::default_());
    // Differs from the defaults in the first option alone, so equality has to take that option
    // into account.
    EXPECT_NE(CameraViewOptions::default_(), (CameraViewOptions {false, true}));

    fake->setAuthorizationStatus(CameraAuthorizationStatus::notDetermined);
    // With no answer set, a question would stay open and be counted by openAccessQuestions(), so
    // zero there means that none was asked.
    fake->setAccessAnswer(std::nullopt);
    {
        CameraViewController screen;
        screen.setOptions({.automaticallyRequestAuthorization = false, .isTakePictureFeedbackEnabled = true});
        screen.appear();
        ASSERT_TRUE(waitUntil([&] { return screen.state() == State::Unavailable && screen.sheetPresented(); }));
        settle();
        EXPECT_EQ(fake->openAccessQuestions(), 0) << "not asked";
    }
    fake->setAuthorizationStatus(CameraAuthorizationStatus::authorized);
    auto screen = liveScreen();
    // Set on a screen that is already live: the shutter has to read the options when it is
    // pressed, not when the screen appears.
    screen->setOptions({.automaticallyRequestAuthorization = true, .isTakePictureFeedbackEnabled = false});
    fake->clearLog();
    screen->take();
    ASSERT_TRUE(waitUntil([&] { return screen->state() == State::Captured; }));
    EXPECT_TRUE(sessionDid(QStringLiteral("stop")));
    settle();
    EXPECT_TRUE(fired().isEmpty());
}

TEST_F(CameraScreenTest, oneCaptureAtATimeAndSendWritesEveryTime)
{
    auto screen = liveScreen();
    // Without a delay value the capture stays unfinished until finishCaptures(), which leaves time
    // to press the shutter again.
    fake->setCaptureDelay(std::nullopt);
    screen->take();
    // The first capture must have reached the backend before the second press, else a count of one
    // would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return fake->captures().size() == 1; }));
    EXPECT_TRUE(screen->capturePending());
    screen->take();
    settle();
    EXPECT_EQ(fake->captures().size(), 1);
    fake->finishCaptures();
    ASSERT_TRUE(waitUntil([&] { return screen->state() == State::Captured; }));
    EXPECT_FALSE(screen->capturePending());

    QSignalSpy sent(screen.get(), &CameraViewController::photoSent);
    screen->send();
    screen->send();
    ASSERT_EQ(sent.count(), 2);
    EXPECT_EQ(sent.at(0).at(0).value<QImage>(), screen->capturedImage());
    EXPECT_EQ(sent.at(1).at(0).value<QImage>(), screen->capturedImage());
    // Sending neither uses up the photo nor leaves the captured state, which is why the second
    // send() emits the same image.
    EXPECT_EQ(screen->state(), State::Captured);
}

TEST_F(CameraScreenTest, theCaptureActionShowsThePhotoAndKeepsTheCameraRunning)
{
    auto screen = liveScreen();
    fake->clearLog();
    // Unlike take(), this gives no haptic and leaves the session running; both are checked after
    // settling, as either could come late.
    screen->capturePicture();
    ASSERT_TRUE(waitUntil([&] { return screen->state() == State::Captured; }));
    EXPECT_FALSE(screen->stillImage().isNull());
    settle();
    EXPECT_TRUE(fired().isEmpty());
    EXPECT_FALSE(fake->log().contains(QStringLiteral("stop")));
}

TEST_F(CameraScreenTest, closingOrDroppingTheScreenReleasesTheCamera)
{
    auto screen = liveScreen();
    QSignalSpy dismissed(screen.get(), &CameraViewController::dismissRequested);
    screen->close();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_TRUE(sessionDid(QStringLiteral("stop")));
    screen.reset();
    // Read with no wait after reset(), so the inputs must be removed and the session gone, in this
    // order, by the time the destructor returns.
    EXPECT_EQ(fake->log().mid(fake->log().size() - 2), QStringList({"remove inputs", "session gone"}));
}

} // namespace
} // namespace mivora::test
