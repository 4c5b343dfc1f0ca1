// The chat's presets: a sound and a haptic together, in the background.
#include "media/Feedbacks.h"
#include "media/Feedbacks_p.h"

#include "MediaTestSupport.h"
#include "support/ConsoleCapture.h"

#include <QTemporaryDir>

using namespace mivora;
using namespace mivora::test;

namespace {

using HapticKind = HapticCall::Kind;

class Presets : public MediaTest
{
protected:
    // Initialised while the fixture is constructed, before SetUp() runs, so the presets must not
    // depend at this point on anything that is registered there.
    const std::shared_ptr<Feedbacks> feedbacks = Feedbacks::defaultFeedbacks();
};

} // namespace

TEST_F(Presets, newMessagePlaysItsSoundAndTheSuccessHapticTogether)
{
    feedbacks->performNewMessage();
    EXPECT_TRUE(audio->calls().isEmpty()) << "returns before anything plays";
    EXPECT_TRUE(haptics->calls().isEmpty());
    // Waits for both parts, since neither the sound nor the haptic promises to come first.
    ASSERT_TRUE(
        waitUntil([&] { return fired().size() == 1 && audioCalls(AudioCall::Kind::played).size() == 1; }));
    EXPECT_EQ(audioCalls(AudioCall::Kind::made).first().url, bundledSound("alert.wav").url());
    EXPECT_EQ(fired().first().kind, HapticKind::notificationFired);
    EXPECT_EQ(fired().first().notification, HapticNotificationType::success);
}

TEST_F(Presets, onSendPlaysTheTapAndASoftImpact)
{
    feedbacks->performOnSend();
    ASSERT_TRUE(
        waitUntil([&] { return fired().size() == 1 && audioCalls(AudioCall::Kind::played).size() == 1; }));
    EXPECT_EQ(audioCalls(AudioCall::Kind::made).first().url, bundledSound("tap.wav").url());
    EXPECT_EQ(haptics->calls(HapticKind::generatorMade).first().generator, HapticGeneratorKind::impactSoft);
    EXPECT_EQ(fired().first().value, 0.666);
}

TEST_F(Presets, twoInARowReplaceTheSoundAndFireBothHaptics)
{
    feedbacks->performNewMessage();
    feedbacks->performNewMessage();
    ASSERT_TRUE(waitUntil([&] { return fired().size() == 2; }));
    settle();
    EXPECT_EQ(audioCalls(AudioCall::Kind::made).size(), 2);
    // Sounds and haptics differ here: two players are made and one is released, which leaves one
    // alive, while each haptic has a generator of its own and both fire.
    EXPECT_EQ(audioCalls(AudioCall::Kind::released).size(), 1) << "the second sound replaced the first";
    EXPECT_EQ(audio->livePlayers(), 1);
    EXPECT_EQ(haptics->calls(HapticKind::generatorMade).size(), 2);
}

TEST_F(Presets, performPlaysNewMessageThenOnSend)
{
    const auto done = start(feedbacks->perform({}));
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    const QList<HapticCall> haptic = fired();
    ASSERT_EQ(haptic.size(), 2);
    EXPECT_EQ(haptic.at(0).kind, HapticKind::notificationFired);
    EXPECT_EQ(haptic.at(1).kind, HapticKind::impactFired);
    // The second player belongs to the tap, so the two presets run one after the other in the
    // sound as well as in the haptics.
    EXPECT_EQ(audioCalls(AudioCall::Kind::made).at(1).url, bundledSound("tap.wav").url());
}

TEST_F(Presets, aMissingBundledSoundFallsBackToTheSystemSound)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("ReceivedMessage.caf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file stays empty: the fallback needs it to be there, and the recording backend only
    // notes its URL.
    file.close();
    // The root is shared by the whole process. It ends in a slash like the default one, so that a
    // file name can be put straight after it.
    Audio::setSystemSoundsRoot(folder.path() + u'/');
    const auto done
        = start(bundledSoundOr(QStringLiteral("missing.wav"), SystemSound::receivedMessage).perform({}));
    // Put back before the checks, because a failed ASSERT leaves the test at once and later tests
    // would then look in the deleted folder.
    Audio::setSystemSoundsRoot(QStringLiteral("/System/Library/Audio/UISounds/"));
    EXPECT_TRUE(*done);
    ASSERT_EQ(audioCalls(AudioCall::Kind::made).size(), 1);
    EXPECT_EQ(audioCalls(AudioCall::Kind::made).first().url, QUrl::fromLocalFile(file.fileName()));
}

TEST_F(Presets, playPrintsItsLineAndPlaysAfterADelay)
{
    ConsoleCapture console;
    const AnyFeedback sound = AnyFeedback::audio(bundledSound("alert.wav"));
    sound.play();
    // Nothing is printed inside play(); the line comes only once its task has had a turn.
    EXPECT_EQ(console.take(), "");
    settle();
    EXPECT_EQ(console.take(), "\"\U00100423 New Message playing \"\n");
    // 665 ms and then 1 ms more pin the pause before the sound to 666 ms.
    scheduler().advance(665ms);
    EXPECT_TRUE(audio->calls().isEmpty());
    scheduler().advance(1ms);
    EXPECT_EQ(audioCalls(AudioCall::Kind::made).size(), 1);
}

TEST_F(Presets, aNewPlayCancelsThePendingOne)
{
    ConsoleCapture console;
    const AnyFeedback sound = AnyFeedback::audio(bundledSound("alert.wav"));
    sound.play();
    sound.play(); // before the first task started
    settle();
    // The first play is cancelled before its task starts, so it leaves the cancel line but no
    // playing line of its own.
    EXPECT_EQ(console.take(),
        "\"\U00100A85 New message sound cancelled\"\n"
        "\"\U00100423 New Message playing \"\n");
    scheduler().advance(300ms);
    sound.play(); // during the second one's delay
    settle();
    // Long enough for the third play's 666 ms and also for what was left of the second one's, so a
    // second play that was not cancelled would make another player.
    scheduler().advance(1s);
    EXPECT_EQ(audioCalls(AudioCall::Kind::made).size(), 1) << "only the last one plays";
}
