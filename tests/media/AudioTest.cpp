// The audio player, sound feedbacks and the sound catalogue.
#include "media/Audio.h"
#include "media/AudioPlayer.h"

#include "MediaTestSupport.h"
#include "support/ConsoleCapture.h"
#include "support/QmlModule.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>

using namespace mivora;
using namespace mivora::test;

namespace {

using AudioKind = AudioCall::Kind;

// Fixture for tests that read the recorded backend calls. The player member is separate from the
// shared player that sound feedbacks use, and the two bundled sounds have different URLs, so a
// test can tell which one was played.
class Sounds : public MediaTest
{
protected:
    // Drops the URL of each call and keeps its kind and player number, so a whole sequence can be
    // compared in order with a single expectation.
    QList<std::pair<AudioKind, int>> steps() const
    {
        QList<std::pair<AudioKind, int>> list;
        for (const AudioCall &call : audio->calls())
            list.append({call.kind, call.player});
        return list;
    }
    AudioPlayer player;
    const Audio alert = bundledSound("alert.wav");
    const Audio tap = bundledSound("tap.wav");
};

} // namespace

TEST_F(Sounds, aSecondSoundStopsTheFirstFirst)
{
    player.play(alert);
    EXPECT_EQ(steps(), (QList<std::pair<AudioKind, int>> {{AudioKind::made, 1}, {AudioKind::prepared, 1}}))
        << "playback starts a queued turn later";
    settle();
    player.play(tap);
    settle();
    // Player 1 is stopped and released before player 2 is even made, so two sounds never overlap.
    // Comparing the full list also rules out extra calls.
    EXPECT_EQ(steps(),
        (QList<std::pair<AudioKind, int>> {{AudioKind::made, 1}, {AudioKind::prepared, 1},
            {AudioKind::played, 1}, {AudioKind::stopped, 1}, {AudioKind::released, 1}, {AudioKind::made, 2},
            {AudioKind::prepared, 2}, {AudioKind::played, 2}}));
    // Calls count from zero, so index 1 is the player made for the second sound.
    EXPECT_EQ(audioCalls(AudioKind::made).at(1).url, tap.url());
}

TEST_F(Sounds, soundsReplacedBeforeTheyStartNeverPlay)
{
    // No settle between the two calls: the start queued for player 1 is still waiting when the
    // second sound replaces it, and must then do nothing.
    player.play(alert);
    player.play(tap);
    settle();
    EXPECT_EQ(audioCalls(AudioKind::played).size(), 1);
    EXPECT_EQ(audioCalls(AudioKind::played).first().player, 2);
}

TEST_F(Sounds, anEndedSoundLeavesThePlayerIdle)
{
    player.play(alert);
    settle();
    EXPECT_TRUE(player.isHolding());
    // The end is only reported here. The player lets go in a later turn of the event loop, hence
    // the wait instead of a direct check.
    audio->finish(1);
    ASSERT_TRUE(waitUntil([&] { return !player.isHolding(); }));
    EXPECT_EQ(audio->livePlayers(), 0);
}

TEST_F(Sounds, aLateEndOfOneSoundDoesNotStopTheNext)
{
    player.play(alert);
    settle();
    audio->finish(1); // reported, handled a turn later
    // Player 2 is already current when the end of player 1 is handled, so the handler has to tell
    // whose end it was. Otherwise the new sound would be cut off.
    player.play(tap);
    settle();
    EXPECT_TRUE(player.isHolding());
    EXPECT_EQ(audio->livePlayers(), 1);
    // The call is matched by kind, player and URL together, so a stop of player 1 does not count.
    EXPECT_FALSE(audio->calls().contains(AudioCall {AudioKind::stopped, 2, tap.url()}));
    audio->finish(2);
    ASSERT_TRUE(waitUntil([&] { return !player.isHolding(); }));
}

TEST_F(Sounds, failuresThrowBeforeAnythingPlays)
{
    // This sound is never settled, so its start is still queued when the next call fails. The last
    // check proves that the queued start was dropped too.
    player.play(alert);
    EXPECT_THROW(
        player.play(Audio::custom(QUrl::fromLocalFile(QStringLiteral("/nonexistent/a.wav")))), AudioError);
    EXPECT_FALSE(player.isHolding()) << "the previous sound was stopped first";
    audio->setHasOutputDevice(false);
    // A try block is used because the error code has to be read, which EXPECT_THROW does not
    // offer.
    try {
        player.play(tap);
        ADD_FAILURE() << "played without an output device";
    } catch (const AudioError &error) {
        EXPECT_EQ(error.code(), AudioError::Code::noOutputDevice);
    }
    // Gives a wrongly queued start the chance to run before the check that nothing played.
    settle();
    EXPECT_TRUE(audioCalls(AudioKind::played).isEmpty());
}

TEST_F(Sounds, feedbacksPrintTheirFailureOnce)
{
    ConsoleCapture console;
    const auto missing = QUrl::fromLocalFile(QStringLiteral("/nonexistent/a.wav"));
    // The feedback turns the playback error into a console line, so its task still completes with
    // a value.
    const auto done = start(AnyFeedback::audio(Audio::custom(missing)).perform({}));
    EXPECT_TRUE(*done) << "returns normally";
    EXPECT_EQ(console.take(),
        "\"Error playing audio\" AudioError.unreadableFile(url: \"file:///nonexistent/a.wav\")\n");

    audio->setHasOutputDevice(false);
    start(AnyFeedback::audio(alert).perform({}));
    // Only the second line is expected, so this relies on the earlier take having emptied the
    // capture.
    EXPECT_EQ(console.take(), "\"Error playing audio\" AudioError.noOutputDevice\n");
}

TEST_F(Sounds, soundFeedbacksPlayThroughTheSharedPlayer)
{
    start(AnyFeedback::audio(alert).perform({}));
    EXPECT_TRUE(AudioPlayer::shared()->isHolding());
    settle();
    ASSERT_EQ(audioCalls(AudioKind::played).size(), 1);
    EXPECT_EQ(audioCalls(AudioKind::played).first().url, alert.url());
}

// A view's sound plays once each time the view comes on screen, always the
// sound it was built with: a later value plays nothing.
TEST_F(Sounds, aViewPlaysTheSoundItWasBuiltWithOnceEachTimeItAppears)
{
    // Must come before the component is loaded, because the QML below imports the module by name.
    ASSERT_TRUE(test::importLibraryModule());
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import MivoraChat
        Item {
            id: view
            property url file
            PlaysAudio { audio: Feedback.customAudio(view.file) }
        })",
        QUrl());
    QQuickWindow window;
    window.resize(100, 100);
    // The file is an initial property, so it is set before the component completes and the sound
    // is built with it. Declared after the window and the engine, the view is destroyed before
    // both.
    std::unique_ptr<QObject> made(component.createWithInitialProperties({{"file", alert.url()}}));
    auto *view = qobject_cast<QQuickItem *>(made.get());
    ASSERT_TRUE(view) << component.errorString().toStdString();
    // Without a parent item in the window the view could never come on screen.
    view->setParentItem(window.contentItem());
    const auto playedUrls = [&] {
        QList<QUrl> urls;
        for (const AudioCall &call : audioCalls(AudioKind::played))
            urls.append(call.url);
        return urls;
    };
    settle();
    EXPECT_TRUE(playedUrls().isEmpty()) << "nothing before it is on screen";

    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return playedUrls().size() == 1; }));
    // The binding hands PlaysAudio a new audio value while the view is showing. The sound must
    // neither play now nor replace the old one at later appearances.
    view->setProperty("file", tap.url()); // a later value
    settle();
    EXPECT_EQ(playedUrls(), QList<QUrl> {alert.url()});

    // In round 2 hiding leaves one played sound and showing makes it two; in round 3 the counts
    // are two and three.
    for (int appearance = 2; appearance <= 3; ++appearance) {
        view->setVisible(false);
        settle();
        EXPECT_EQ(playedUrls().size(), appearance - 1) << "disappearing plays nothing";
        view->setVisible(true);
        ASSERT_TRUE(test::waitUntil([&] { return playedUrls().size() == appearance; }));
    }
    // One more settle would reveal a surplus play. All three URLs are the alert, although the file
    // has been the tap since the first appearance.
    settle();
    EXPECT_EQ(playedUrls(), (QList<QUrl> {alert.url(), alert.url(), alert.url()}));
}

TEST(AudioValues, bundledSoundsByExactName)
{
    const std::optional<Audio> alert = Audio::customNamed(QStringLiteral("alert.wav"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->url(), QUrl(QStringLiteral("qrc:/mivora.chat.sdk/sounds/alert.wav")));
    EXPECT_EQ(alert->id(), QStringLiteral("/mivora.chat.sdk/sounds/alert.wav"));
    // Names without an extension, in another case or with a path that leaves the sounds folder
    // find nothing; there is no fallback to a near match.
    for (const char *name : {"alert", "tap", "Alert.wav", "missing.wav", "../strings/en.json", ""})
        EXPECT_EQ(Audio::customNamed(QString::fromLatin1(name)), std::nullopt) << name;
}

TEST(AudioValues, equalityAndIdentity)
{
    const Audio a = Audio::custom(QUrl(QStringLiteral("file:///sounds/a.wav")));
    EXPECT_EQ(a, Audio::custom(QUrl(QStringLiteral("file:///sounds/a.wav"))));
    EXPECT_EQ(qHash(a), qHash(Audio::custom(QUrl(QStringLiteral("file:///sounds/a.wav")))));
    // The id is only the path, /sounds/a.wav for both, while equality looks at the whole URL. Two
    // different sounds can therefore share an id.
    const Audio sameRemotePath = Audio::custom(QUrl(QStringLiteral("https://host/sounds/a.wav")));
    EXPECT_EQ(sameRemotePath.id(), a.id());
    EXPECT_NE(sameRemotePath, a);
}

TEST(AudioValues, systemSoundCatalogue)
{
    const auto sounds = Audio::systemSounds();
    ASSERT_EQ(sounds.size(), 154u);
    QSet<QString> names;
    QSet<QString> files;
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        // The enum value serves as the index into the catalogue, so inserting or moving an entry
        // in only one of them fails here.
        EXPECT_EQ(static_cast<std::size_t>(sounds[i].sound), i) << "in declaration order";
        names.insert(QString::fromUtf16(sounds[i].name));
        files.insert(QString::fromUtf16(sounds[i].file));
    }
    // A set drops duplicates, so 154 entries in each mean that no name and no file occurs twice.
    EXPECT_EQ(names.size(), 154);
    EXPECT_EQ(files.size(), 154);

    // File names that no single rule could derive from the sound's name: subfolders, capitals,
    // underscores, hyphens and a tilde. Each has to be spelled out in the catalogue.
    const std::pair<const char *, const char *> odd[] = {
        {"headphone", "nano/HeadphoneAudioExposureLimitExceeded.caf"},
        {"critical", "3rd_party_critical.caf"},
        {"gotoSleepAlert", "go_to_sleep_alert.caf"},
        {"pinDeleteAX", "PINDelete_AX.caf"},
        {"ctPathACK", "ct-path-ack.caf"},
        {"vcEnded", "nano/vc~ended.caf"},
        {"receivedMessage", "ReceivedMessage.caf"},
        {"tink", "Tink.caf"},
        {"chooChoo", "New/Choo_Choo.caf"},
        {"cameraShutterBurstEnd", "Modern/camera_shutter_burst_end.caf"},
    };
    for (const auto &[name, file] : odd) {
        const std::optional<Audio> sound = Audio::systemNamed(QString::fromLatin1(name));
        ASSERT_TRUE(sound) << name;
        EXPECT_EQ(sound->url(),
            QUrl::fromLocalFile(
                QStringLiteral("/System/Library/Audio/UISounds/") + QString::fromLatin1(file)));
    }
    // Lookup is case sensitive, and it goes by the sound's name rather than by its file name
    // Tink.caf.
    EXPECT_EQ(Audio::systemNamed(QStringLiteral("Tink")), std::nullopt);
    EXPECT_EQ(Audio::system(SystemSound::tink), Audio::systemNamed(QStringLiteral("tink")));
}

TEST_F(Sounds, aHostSetsTheSystemSoundsFolder)
{
    QTemporaryDir folder;
    // The name must match the catalogue's file for tink, including the capital letter.
    QFile file(folder.filePath(QStringLiteral("Tink.caf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("caf");
    file.close();
    EXPECT_THROW(player.play(Audio::system(SystemSound::tink)), AudioError) << "absent here";
    Audio::setSystemSoundsRoot(folder.path() + u'/');
    player.play(Audio::system(SystemSound::tink));
    // The root is shared by the whole process, so the default is put back for later tests. The
    // check below still holds, because play had already recorded the URL.
    Audio::setSystemSoundsRoot(QStringLiteral("/System/Library/Audio/UISounds/"));
    EXPECT_EQ(audioCalls(AudioKind::made).first().url, QUrl::fromLocalFile(file.fileName()));
}
