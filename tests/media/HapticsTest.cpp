// System haptics and haptic patterns on the recording backend.
#include "media/HapticStyle.h"
#include "media/PatternHaptic.h"

#include "MediaTestSupport.h"
#include "support/ConsoleCapture.h"

#include <QTemporaryDir>

#include <limits>

using namespace mivora;
using namespace mivora::test;

namespace {

using HapticKind = HapticCall::Kind;
using HapticStep = RecordingHapticsBackend::Step;
// Compared with the whole captured output, so a failure that is reported twice does not pass.
const std::string failureLine = "Haptic pattern could not be played\n";

class Haptics : public MediaTest
{
protected:
    // Plays `feedback` to its end.
    void play(const AnyFeedback &feedback)
    {
        // Ends when perform() ends, which for a pattern is once it has started: its stop comes
        // later, on the manual clock.
        const auto done = start(feedback.perform({}));
        // A fatal failure here leaves only this helper; the calling test goes on with its next
        // line.
        ASSERT_TRUE(waitUntil([&] { return *done; }));
    }
    QList<HapticKind> kinds() const
    {
        // Keeps just the order of the calls, for tests that check the sequence and not the
        // details.
        QList<HapticKind> list;
        for (const HapticCall &call : haptics->calls())
            list.append(call.kind);
        return list;
    }
};

} // namespace

TEST(HapticStyles, descriptionsAndRawValues)
{
    // Descriptions show the intensity as it was given, so 1.7 and -0.2 appear unclamped; the
    // clamping happens only when the haptic is fired. The last case has the same text as the error
    // notification although it is a different style.
    const std::pair<HapticStyle, const char *> cases[] = {
        {HapticStyle::notification(), "success"},
        {HapticStyle::notification(NotificationStyle::warning), "warning"},
        {HapticStyle::notification(NotificationStyle::error), "error"},
        {HapticStyle::impact(ImpactStyle::soft, 0.666), "soft (0.666)"},
        {HapticStyle::impact(), "medium (1.0)"},
        {HapticStyle::impact(ImpactStyle::rigid, 1.7), "rigid (1.7)"},
        {HapticStyle::impact(ImpactStyle::light, -0.2), "light (-0.2)"},
        {HapticStyle::selection(), "selection"},
        {HapticStyle(HapticStyle::Error {}), "error"},
    };
    for (const auto &[style, text] : cases)
        EXPECT_EQ(style.description().toStdString(), text);

    EXPECT_EQ(HapticStyle::notification(), HapticStyle::notification(NotificationStyle::success));
    // Raw values are matched by exact case: a capital letter is enough for no result.
    EXPECT_EQ(notificationStyleFromRawValue(QStringLiteral("Success")), std::nullopt);
    EXPECT_EQ(notificationStyleFromRawValue(QStringLiteral("warning")), NotificationStyle::warning);
    EXPECT_EQ(impactStyleFromRawValue(QStringLiteral("rigid")), ImpactStyle::rigid);
    EXPECT_EQ(impactStyleFromRawValue(QStringLiteral("hard")), std::nullopt);
}

TEST_F(Haptics, impactIntensityIsClampedWhenFired)
{
    // 1.7 comes down to 1.0 and -0.2 goes up to 0.0. NaN counts as full strength and not as none;
    // if it were let through, the comparison below would fail, since NaN equals nothing.
    const std::pair<double, double> cases[]
        = {{0.666, 0.666}, {1.7, 1.0}, {-0.2, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 1.0}, {0, 0}};
    for (const auto &[given, firedWith] : cases) {
        SCOPED_TRACE(given);
        // Cleared for each value, so the counts of one below refer to this play alone.
        haptics->clear();
        play(AnyFeedback::haptic(HapticStyle::impact(ImpactStyle::soft, given)));
        const QList<HapticCall> made = haptics->calls(HapticKind::generatorMade);
        ASSERT_EQ(made.size(), 1);
        EXPECT_EQ(made.first().generator, HapticGeneratorKind::impactSoft);
        ASSERT_EQ(fired().size(), 1);
        EXPECT_EQ(fired().first().value, firedWith);
    }
}

TEST_F(Haptics, eachPlayMakesFiresAndReleasesItsOwnGenerator)
{
    const AnyFeedback success = AnyFeedback::haptic(HapticStyle::notification());
    const auto first = start(success.perform({}));
    const auto second = start(success.perform({}));
    EXPECT_EQ(haptics->calls(HapticKind::generatorMade).size(), 2) << "made at once, on the GUI thread";
    EXPECT_TRUE(fired().isEmpty()) << "fired a turn later";
    ASSERT_TRUE(waitUntil([&] { return *first && *second; }));
    // Both generators exist before either fires, and each is released right after its own haptic.
    // One shared by the two plays, or one released early, would change this sequence.
    EXPECT_EQ(kinds(),
        (QList<HapticKind> {HapticKind::generatorMade, HapticKind::generatorMade, HapticKind::notificationFired,
            HapticKind::generatorReleased, HapticKind::notificationFired, HapticKind::generatorReleased}));
    ASSERT_EQ(fired().size(), 2);
    // The ids show that the haptics came from two different generators, in the order of the plays.
    EXPECT_EQ(fired().at(0).id, 1);
    EXPECT_EQ(fired().at(1).id, 2);
    EXPECT_EQ(fired().at(0).notification, HapticNotificationType::success);
}

TEST_F(Haptics, generatorOfEachStyle)
{
    const std::pair<HapticStyle, HapticKind> cases[] = {
        {HapticStyle::selection(), HapticKind::selectionFired},
        {HapticStyle(HapticStyle::Error {}), HapticKind::notificationFired},
        {HapticStyle::impact(ImpactStyle::heavy, 0.5), HapticKind::impactFired},
    };
    for (const auto &[style, kind] : cases) {
        haptics->clear();
        play(AnyFeedback::haptic(style));
        ASSERT_EQ(fired().size(), 1) << style.description().toStdString();
        EXPECT_EQ(fired().first().kind, kind);
    }
    // The log was cleared at the start of each round, so this reads the last case. It holds only
    // while the heavy impact stays at the end of the list.
    EXPECT_EQ(haptics->calls(HapticKind::generatorMade).first().generator, HapticGeneratorKind::impactHeavy);
}

TEST(HapticPatterns, descriptions)
{
    EXPECT_EQ(PatternHaptic(QList<HapticEvent> {HapticEvent(1.0, 0.5, 0, 0.1)}).description().toStdString(),
        "- Haptic (intensity: 1.0, sharpness: 0.5, time: 0.0, duration: 0.1)");
    EXPECT_EQ(PatternHaptic(QList<HapticEvent> {HapticEvent(1, 0.5, 0, 0.2), HapticEvent(0.25, 1, 0.5, 0.2)})
                  .description()
                  .toStdString(),
        "- Haptic (intensity: 1.0, sharpness: 0.5, time: 0.0, duration: 0.2)\n"
        "- Haptic (intensity: 0.25, sharpness: 1.0, time: 0.5, duration: 0.2)");
    // A pattern from a file is described by its URL alone, so no such file has to exist.
    EXPECT_EQ(PatternHaptic(QUrl(QStringLiteral("file:///tmp/a.ahap"))).description().toStdString(),
        "file:///tmp/a.ahap");
}

TEST_F(Haptics, patternStopsAfterItsDuration)
{
    ConsoleCapture console;
    play(AnyFeedback::haptic(
        QList<HapticEvent> {HapticEvent(1.5, 0.5, 0, 0.2), HapticEvent(1, 0.5, 0.5, 0.2)}));
    // The engine is set to haptics only before it starts, and the player is made on an engine that
    // is already running. No stop is listed, as play() returns while the pattern is still
    // sounding.
    EXPECT_EQ(kinds(),
        (QList<HapticKind> {HapticKind::engineMade, HapticKind::hapticsOnlySet, HapticKind::engineStarted, HapticKind::playerMade,
            HapticKind::playerStarted}));
    const HapticPattern pattern = haptics->calls(HapticKind::playerMade).first().pattern;
    ASSERT_EQ(pattern.events().size(), 2);
    // Pattern intensities are handed over as given, unlike those of impacts, which are clamped.
    EXPECT_EQ(pattern.events().first().intensity, 1.5) << "passed on unclamped";
    // The pattern lasts until its latest end: the events end at 0 + 0.2 and 0.5 + 0.2 seconds, so
    // the engine stops at 700 ms and not at 699.
    scheduler().advance(699ms);
    EXPECT_TRUE(haptics->calls(HapticKind::engineStopped).isEmpty());
    scheduler().advance(1ms);
    ASSERT_EQ(haptics->calls(HapticKind::engineStopped).size(), 1);
    EXPECT_EQ(haptics->calls(HapticKind::engineStopped).first().time, 700ms);
    EXPECT_EQ(haptics->calls(HapticKind::engineReleased).size(), 1);
    EXPECT_EQ(console.take(), "");
}

TEST_F(Haptics, aFailureAtAnyStepPrintsOneLine)
{
    ConsoleCapture console;
    // The steps in the order a pattern goes through them, so each round fails one step further on.
    for (const HapticStep step : {HapticStep::makeEngine, HapticStep::startEngine, HapticStep::makePlayer, HapticStep::startPlayer}) {
        SCOPED_TRACE(static_cast<int>(step));
        haptics->clear();
        haptics->failAt(step);
        play(AnyFeedback::haptic(1.0, 0.5, 0, 0.1));
        EXPECT_EQ(console.take(), failureLine);
        EXPECT_TRUE(haptics->calls(HapticKind::engineStopped).isEmpty());
        // The counts are compared with each other and not with 1, because a failure while making
        // the engine may leave none to release.
        EXPECT_EQ(haptics->calls(HapticKind::engineReleased).size(), haptics->calls(HapticKind::engineMade).size())
            << "released without a stop";
        // Far past the pattern's 0.1 s, so a stop that was scheduled in spite of the failure would
        // show up here.
        scheduler().advance(1s);
        EXPECT_TRUE(haptics->calls(HapticKind::engineStopped).isEmpty());
    }
}

TEST_F(Haptics, withoutHapticHardwareEveryPatternFailsOnce)
{
    // This backend cannot make an engine but does make generators. So the pattern fails and prints
    // its line, while the selection haptic after it adds nothing to the output.
    keys::hapticsBackend().register_([] { return std::make_shared<LogHapticsBackend>(); });
    ConsoleCapture console;
    play(AnyFeedback::haptic(1.0, 0.5, 0, 0.1));
    play(AnyFeedback::haptic(HapticStyle::selection()));
    EXPECT_EQ(console.take(), failureLine);
}

TEST_F(Haptics, patternFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto write = [&](const QString &name, const QByteArray &data) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return QUrl::fromLocalFile(file.fileName());
    };
    const QUrl good = write(QStringLiteral("good.ahap"), R"({"Version": 1.0, "Pattern": [
        {"Event": {"Time": 0.0, "EventType": "HapticTransient",
                   "EventParameters": [{"ParameterID": "HapticIntensity", "ParameterValue": 0.8}]}},
        {"Event": {"Time": 0.1, "EventType": "HapticContinuous", "EventDuration": 0.3,
                   "EventParameters": [{"ParameterID": "HapticSharpness", "ParameterValue": 0.2}]}},
        {"ParameterCurve": {"ParameterID": "HapticIntensityControl", "Time": 0.0}}]})");
    // Well-formed JSON with an event type that is not known, so the failure comes from the content
    // and not from the parser.
    const QUrl invalid
        = write(QStringLiteral("invalid.ahap"), R"({"Pattern": [{"Event": {"EventType": "Rumble"}}]})");
    const QUrl notJson = write(QStringLiteral("text.ahap"), "not a pattern");
    const QUrl missing = QUrl::fromLocalFile(folder.filePath(QStringLiteral("missing.ahap")));

    ConsoleCapture console;
    play(AnyFeedback::haptic(good));
    EXPECT_EQ(console.take(), "");
    ASSERT_EQ(haptics->calls(HapticKind::playerMade).size(), 1);
    const HapticPattern pattern = haptics->calls(HapticKind::playerMade).first().pattern;
    // What an event leaves out gets a default: the first has no sharpness and takes 0.5, the
    // second has no intensity and takes 1.0. The transient event lasts 0, and the parameter curve
    // adds no event.
    EXPECT_EQ(pattern.events(), (QList<HapticPatternEvent> {{0.8, 0.5, 0.0, 0.0}, {1.0, 0.2, 0.1, 0.3}}));
    // The last event ends at 0.1 + 0.3 s. Neither number is exact in binary, so the comparison
    // allows a tiny difference.
    EXPECT_DOUBLE_EQ(pattern.duration(), 0.4);

    // Three ways to fail, in content, in syntax and in opening the file, which all end in the same
    // single line.
    for (const QUrl &url : {invalid, notJson, missing}) {
        SCOPED_TRACE(url.toString().toStdString());
        haptics->clear();
        play(AnyFeedback::haptic(url));
        EXPECT_EQ(console.take(), failureLine);
        EXPECT_TRUE(haptics->calls(HapticKind::playerStarted).isEmpty());
    }
}

// A pattern too long for a timer (or of no finite length) is refused as a
// pattern that cannot be made: one failure line, nothing played or scheduled.
TEST_F(Haptics, aPatternWithoutAPlayableLengthIsRefused)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto write = [&](const QByteArray &time, const QByteArray &duration) {
        // The file name is built from both numbers, so the files of the different cases do not
        // overwrite each other while they wait in the list.
        QFile file(folder.filePath(QStringLiteral("long-%1.ahap").arg(QString::fromLatin1(time + duration))));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The numbers go in as text, so a value such as 1e300 reaches the parser exactly as
        // written.
        file.write(R"({"Pattern": [{"Event": {"Time": )" + time
            + R"(, "EventType": "HapticContinuous", "EventDuration": )" + duration + "}}]}");
        return QUrl::fromLocalFile(file.fileName());
    };
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        const char *name;
        AnyFeedback feedback;
    } cases[] = {
        {"file, huge time", AnyFeedback::haptic(write("1e300", "0.1"))},
        {"file, huge duration", AnyFeedback::haptic(write("0", "1e19"))},
        {"file, a year", AnyFeedback::haptic(write("31536000", "1"))},
        {"event, infinite time", AnyFeedback::haptic(1.0, 0.5, infinity, 0.1)},
        {"event, infinite duration", AnyFeedback::haptic(1.0, 0.5, 0, infinity)},
        {"event, no number", AnyFeedback::haptic(1.0, 0.5, 0, std::numeric_limits<double>::quiet_NaN())},
    };
    ConsoleCapture console;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        haptics->clear();
        play(c.feedback);
        EXPECT_EQ(console.take(), failureLine);
        EXPECT_TRUE(haptics->calls(HapticKind::playerStarted).isEmpty());
        // An engine that was made before the refusal has to be released as well, just without a
        // stop.
        EXPECT_EQ(haptics->calls(HapticKind::engineReleased).size(), haptics->calls(HapticKind::engineMade).size());
        scheduler().advance(1s);
        EXPECT_TRUE(haptics->calls(HapticKind::engineStopped).isEmpty());
    }
    // A long but playable one still plays.
    haptics->clear();
    // 3600 + 1 seconds are 3,601,000 ms, so an hour's pattern is accepted and only the extreme
    // lengths are refused.
    play(AnyFeedback::haptic(write("3600", "1")));
    EXPECT_EQ(console.take(), "");
    EXPECT_EQ(haptics->calls(HapticKind::playerStarted).size(), 1);
}

TEST(HapticsBackends, logBackendWritesOneDebugLinePerHaptic)
{
    // Static because Qt takes the message handler as a plain function pointer: the lambda can
    // capture nothing and so cannot reach an ordinary local.
    static QStringList lines;
    // The list outlives the test, so it is emptied in case the test is run again in the same
    // process.
    lines.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("mivora.haptics.debug=true"));
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
              if (context.category && qstrcmp(context.category, "mivora.haptics") == 0)
                  lines.append(text);
          });
    LogHapticsBackend backend;
    backend.makeGenerator(HapticGeneratorKind::impactSoft)->impactOccurred(0.666);
    backend.makeGenerator(HapticGeneratorKind::notification)
        ->notificationOccurred(HapticNotificationType::success);
    // The handler serves the whole process, so the former one is put back before the checks, whose
    // outcome then cannot leave this one in place.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_EQ(lines,
        (QStringList {
            QStringLiteral("Haptic: impact soft 0.666"), QStringLiteral("Haptic: notification success")}));
    // The throw is what turns a pattern on this backend into the failure line, while generators go
    // on working.
    EXPECT_THROW(backend.makeEngine(), HapticsError);
}
