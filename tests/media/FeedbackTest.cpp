// Composition of feedbacks: pairs, delays, withFeedback and feedback bindings.
#include "media/Feedback.h"

#include "MediaTestSupport.h"
#include "support/ConsoleCapture.h"

#include "media/PatternHaptic.h"

#include <QMutex>
#include <QThread>

#include <limits>
#include <stdexcept>
#include <thread>

using namespace mivora;
using namespace mivora::test;

namespace {

// Records the (relative) time of each play.
class Marker : public Feedback
{
public:
    // The list is shared and not owned, so a marker wrapped, copied or combined still writes to
    // the list that the test reads.
    explicit Marker(std::shared_ptr<QList<std::chrono::milliseconds>> plays)
        : m_plays(std::move(plays))
    { }
    // The body never suspends and a QCoro task starts at once, so the time is noted inside the
    // call to perform(). A play that is noted later was held back by whatever wraps the marker.
    QCoro::Task<> perform(CancellationToken) const override
    {
        m_plays->append(MainScheduler::shared().now());
        co_return;
    }

private:
    std::shared_ptr<QList<std::chrono::milliseconds>> m_plays;
};

// Notes the thread each play runs on; any thread may play it.
class ThreadNote
{
public:
    void note()
    {
        const QMutexLocker lock(&m_mutex);
        m_threads.append(QThread::currentThread());
    }
    QList<QThread *> threads() const
    {
        // A copy is returned under the lock, so the caller can walk the list while another thread
        // goes on noting.
        const QMutexLocker lock(&m_mutex);
        return m_threads;
    }

private:
    mutable QMutex m_mutex;
    QList<QThread *> m_threads;
};

class ThreadMarker : public Feedback
{
public:
    explicit ThreadMarker(std::shared_ptr<ThreadNote> note)
        : m_note(std::move(note))
    { }
    QCoro::Task<> perform(CancellationToken) const override
    {
        // Notes the thread that runs the body, which need not be the one that asked the wrapper to
        // play.
        m_note->note();
        co_return;
    }

private:
    std::shared_ptr<ThreadNote> m_note;
};

// The recording backends, noting the thread their generators, engines and
// players are made on.
class ThreadNotingHaptics : public HapticsBackend
{
public:
    ThreadNotingHaptics(std::shared_ptr<HapticsBackend> inner, std::shared_ptr<ThreadNote> note)
        : m_inner(std::move(inner))
        , m_note(std::move(note))
    { }
    std::unique_ptr<HapticGenerator> makeGenerator(HapticGeneratorKind kind) override
    {
        // Noted when the generator is made, not when it fires, so one haptic leaves one note.
        m_note->note();
        return m_inner->makeGenerator(kind);
    }
    std::unique_ptr<HapticEngine> makeEngine() override
    {
        m_note->note();
        return m_inner->makeEngine();
    }

private:
    std::shared_ptr<HapticsBackend> m_inner;
    std::shared_ptr<ThreadNote> m_note;
};

class ThreadNotingAudio : public AudioBackend
{
public:
    ThreadNotingAudio(std::shared_ptr<AudioBackend> inner, std::shared_ptr<ThreadNote> note)
        : m_inner(std::move(inner))
        , m_note(std::move(note))
    { }
    // Passed on without a note: the tests expect one note for a sound, and a mere query would
    // upset that count.
    bool hasOutputDevice() const override { return m_inner->hasOutputDevice(); }
    std::unique_ptr<SoundPlayer> makePlayer(const QUrl &url) override
    {
        m_note->note();
        return m_inner->makePlayer(url);
    }

private:
    std::shared_ptr<AudioBackend> m_inner;
    std::shared_ptr<ThreadNote> m_note;
};

class FeedbackComposition : public MediaTest
{
protected:
    // Each call makes a new marker on the same list, so the plays of a whole composition land
    // there in the order they happen.
    AnyFeedback marker() { return AnyFeedback(Marker(plays)); }
    std::shared_ptr<QList<std::chrono::milliseconds>> plays
        = std::make_shared<QList<std::chrono::milliseconds>>();
    const AnyFeedback success = AnyFeedback::haptic(HapticStyle::notification());
};

} // namespace

TEST_F(FeedbackComposition, hapticPairedWithASoundDelayedOneSecond)
{
    const AnyFeedback pair = success.combined(AnyFeedback::audio(bundledSound("alert.wav")).delay(1));
    const auto done = start(pair.perform({}));
    settle();
    ASSERT_EQ(fired().size(), 1);
    EXPECT_EQ(fired().first().time, 0ms) << "the haptic does not wait for the sound";
    EXPECT_TRUE(audio->calls().isEmpty());
    EXPECT_FALSE(*done);

    // The delay is given in seconds and the clock moves only by hand. Stopping at 999 ms and then
    // adding 1 ms pins the start to exactly 1000 ms.
    scheduler().advance(999ms);
    settle();
    EXPECT_TRUE(audio->calls().isEmpty());
    EXPECT_FALSE(*done);

    scheduler().advance(1ms);
    settle();
    ASSERT_EQ(audioCalls(AudioCall::Kind::made).size(), 1);
    EXPECT_EQ(audioCalls(AudioCall::Kind::made).first().url, bundledSound("alert.wav").url());
    EXPECT_TRUE(*done) << "the pair completes with its later part, at 1 s";
}

TEST_F(FeedbackComposition, zeroDelayStillPlaysLater)
{
    const auto done = start(marker().delay(0).perform({}));
    EXPECT_TRUE(plays->isEmpty()) << "not inside perform()";
    EXPECT_FALSE(*done);
    // A zero delay still goes through the scheduler, so it takes an advance, even one of 0 ms, to
    // let it run.
    scheduler().advance(0ms);
    EXPECT_EQ(plays->size(), 1);
    EXPECT_TRUE(*done);
}

TEST_F(FeedbackComposition, cancelledDelayPlaysNothing)
{
    CancellationToken token;
    const auto done = start(success.combined(marker()).delay(0.5).perform(token));
    scheduler().advance(200ms);
    token.cancel();
    // The delay covers the whole pair and would end at 500 ms. The token is cancelled at 200 ms
    // and the clock then goes on to 1200 ms, so a sleep that survived would show. The task must
    // still complete, or whoever awaits it would hang.
    scheduler().advance(1s);
    settle();
    EXPECT_TRUE(plays->isEmpty());
    EXPECT_TRUE(haptics->calls().isEmpty());
    EXPECT_TRUE(*done);
}

TEST_F(FeedbackComposition, nestedPairsStartTogether)
{
    const AnyFeedback nested = marker().combined(marker().delay(0)).combined(marker());
    const auto done = start(nested.perform({}));
    EXPECT_EQ(plays->size(), 2) << "a and c play at once, b after its zero delay";
    scheduler().advance(0ms);
    ASSERT_EQ(plays->size(), 3);
    // The list holds a, c, b in that order. All three times are equal because the clock was
    // advanced by 0 ms, so only the order tells the delayed one apart.
    EXPECT_EQ(plays->at(0), plays->at(2));
    EXPECT_EQ(plays->at(1), plays->at(0));
    EXPECT_TRUE(*done);
}

TEST_F(FeedbackComposition, startedOnAnotherThreadPlaysOnTheGuiThread)
{
    const auto note = std::make_shared<ThreadNote>();
    keys::hapticsBackend().register_(
        [backend = std::make_shared<ThreadNotingHaptics>(haptics, note)] { return backend; });
    keys::audioBackend().register_(
        [backend = std::make_shared<ThreadNotingAudio>(audio, note)] { return backend; });
    const AnyFeedback marked {ThreadMarker(note)};
    struct Case
    {
        const char *name;
        AnyFeedback feedback;
        int plays; // notes expected
    };
    // Markers note their own thread; for haptics, patterns and sounds the note comes from the
    // backends above as they make a generator, an engine or a player. A pair therefore leaves two
    // notes, one from each part.
    const Case cases[] = {
        {"wrapped", marked, 1},
        {"delayed", marked.delay(0), 1},
        {"pair", marked.combined(marked), 2},
        {"haptic", success, 1},
        {"pattern", AnyFeedback::haptic(1, 1, 0, 0.1), 1},
        {"sound", AnyFeedback::audio(bundledSound("tap.wav")), 1},
        {"sound and haptic", AnyFeedback::audio(bundledSound("tap.wav")).combined(success), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The notes pile up over the cases, so each case looks only at those added after this
        // mark.
        const qsizetype before = note->threads().size();
        // The returned task is dropped and the thread has ended before the GUI thread handles
        // anything, so the play must carry on without either of them.
        std::thread worker([feedback = c.feedback] { feedback.perform({}); });
        worker.join();
        ASSERT_TRUE(waitUntil([&] {
            // Each poll also runs what is due on the manual clock; without it the case with a zero
            // delay would never finish.
            scheduler().advance(0ms);
            return note->threads().size() == before + c.plays;
        }));
        for (QThread *thread : note->threads().mid(before))
            EXPECT_EQ(thread, qApp->thread());
    }
    // Wrapped feedbacks and the kinds that play there move to the GUI thread
    // themselves, also when not started through a wrapper.
    const auto direct = [](const Feedback &feedback) {
        // The reference stays valid for the worker because join() comes before the return. The GUI
        // thread is blocked until then, so the play itself runs after the temporary feedback is
        // destroyed and must not need that object any more.
        std::thread worker([&feedback] { feedback.perform({}); });
        worker.join();
    };
    const qsizetype before = note->threads().size();
    direct(SystemHaptic(HapticStyle::selection()));
    direct(AudioFeedback(bundledSound("tap.wav")));
    direct(PatternHaptic(QList<HapticEvent> {HapticEvent(1, 1, 0, 0.1)}));
    ASSERT_TRUE(waitUntil([&] {
        scheduler().advance(0ms);
        return note->threads().size() == before + 3;
    }));
    for (QThread *thread : note->threads().mid(before))
        EXPECT_EQ(thread, qApp->thread());
}

TEST_F(FeedbackComposition, playStartedOnAnotherThreadPlaysOnTheGuiThread)
{
    const ConsoleCapture console;
    const auto note = std::make_shared<ThreadNote>();
    std::thread worker([feedback = AnyFeedback(ThreadMarker(note))] { feedback.play(); });
    worker.join();
    ASSERT_TRUE(waitUntil([&] {
        // play() pauses on the scheduler before it plays, so the polls must move the clock by real
        // steps; 0 ms would never reach the end of the pause.
        scheduler().advance(1s);
        return note->threads().size() == 1;
    }));
    EXPECT_EQ(note->threads().first(), qApp->thread());
}

TEST_F(FeedbackComposition, withFeedbackPassesTheBodysResultAndError)
{
    EXPECT_EQ(withFeedback(marker(), [] { return 42; }), 42);
    // The return type is written out because a body that only throws would be deduced as void, and
    // the case is about a body with a result.
    EXPECT_THROW(
        withFeedback(marker(), []() -> int { throw std::runtime_error("body failed"); }), std::runtime_error);
    EXPECT_TRUE(plays->isEmpty()) << "started, not played inside the call";
    ASSERT_TRUE(waitUntil([&] { return plays->size() == 2; }))
        << "both feedbacks play, also the one of the failed body";
}

TEST_F(FeedbackComposition, delaysOutsideTheSleepsRange)
{
    struct Case
    {
        double seconds;
        bool playsAtOnce;
    };
    // Negative values and NaN count as no delay, yet still wait for the scheduler. Infinity and
    // 1e30 are cut to the longest sleep and not wrapped round to a short one.
    const Case cases[] = {
        {-1, true},
        {std::numeric_limits<double>::quiet_NaN(), true},
        {-std::numeric_limits<double>::infinity(), true},
        {std::numeric_limits<double>::infinity(), false},
        {1e30, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        plays->clear();
        const auto done = start(marker().delay(c.seconds).perform({}));
        EXPECT_TRUE(plays->isEmpty());
        scheduler().advance(0ms);
        EXPECT_EQ(plays->size(), c.playsAtOnce ? 1 : 0);
        if (!c.playsAtOnce) {
            // 100 years are 876,000 hours, about 3.2e18 ns, well below 2^64 ns, or about 1.8e19.
            // The infinite case is still asleep when the 1e30 case runs, but by its end the clock
            // has moved only 200 years, so neither wakes.
            scheduler().advance(std::chrono::hours(24 * 365 * 100));
            EXPECT_TRUE(plays->isEmpty()) << "cut to 2^64 ns, about 584 years";
        }
    }
}

TEST(FeedbackBinding, everyWritePlays)
{
    int stored = 3;
    int played = 0;
    class Counter : public Feedback
    {
    public:
        explicit Counter(int *count)
            : m_count(count)
        { }
        QCoro::Task<> perform(CancellationToken) const override
        {
            ++*m_count;
            co_return;
        }

    private:
        // Points at a local of the test, so the plays have to be waited for before the test
        // returns.
        int *m_count;
    };
    const ValueBinding<int> binding
        = withFeedback(ValueBinding<int>::of(stored), AnyFeedback(Counter(&played)));
    // Writes the value already stored. Without a step there is no comparison, so this counts as a
    // play too.
    binding.setValue(3);
    binding.setValue(4);
    EXPECT_EQ(binding.value(), 4);
    EXPECT_TRUE(waitUntil([&] { return played == 2; })) << "also the write of the value it held";
}

TEST(FeedbackBinding, floatingSteps)
{
    struct Case
    {
        double step;
        double from;
        double to;
        bool plays;
    };
    // Steps are told apart by the nearest multiple: with 0.1, 0.14 belongs to 1 and 0.16 to 2, so
    // that write plays, while 0.16 and 0.24 both belong to 2. Rounding down would put 0.14 and
    // 0.16 together. A step of 0 plays on each write, even of an equal value.
    const Case cases[] = {
        {0.1, 0.14, 0.16, true},
        {0.1, 0.16, 0.24, false},
        {0.1, 0.24, 0.26, true},
        {0.1, -0.14, -0.16, true},
        {0.1, 0.16, 0.16, false},
        {0.0, 0.5, 0.5, true},
        {0.0, 0.0, 0.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << ": " << c.from << " -> " << c.to);
        EXPECT_EQ(!mivora::detail::inSameStep(c.from, c.to, c.step), c.plays);
    }
}

TEST(FeedbackBinding, integerSteps)
{
    struct Case
    {
        int step;
        int from;
        int to;
        bool plays;
    };
    // Whole numbers are divided and cut towards zero, not rounded: 4 and -4 both give 0 with a
    // step of 5, 9 and 5 both give 1, and 10 to 9 goes from 2 to 1. A step of -1 with the smallest
    // int is included because that quotient does not fit in an int, so plain int division would
    // overflow.
    const Case cases[] = {
        {5, 4, -4, false},
        {5, 4, 5, true},
        {5, 9, 5, false},
        {5, 10, 9, true},
        {0, 7, 7, true},
        {0, 7, 8, true},
        {-1, std::numeric_limits<int>::min(), std::numeric_limits<int>::min(), false},
        {-1, std::numeric_limits<int>::min(), 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << ": " << c.from << " -> " << c.to);
        EXPECT_EQ(!mivora::detail::inSameStep(c.from, c.to, c.step), c.plays);
    }
}

TEST_F(FeedbackComposition, steppedBindingStoresTheRawValue)
{
    double stored = 0.14;
    const ValueBinding<double> binding = withFeedback(ValueBinding<double>::of(stored), marker(), 0.1);
    // 0.14 to 0.16 crosses from step 1 to step 2 and plays once. What is stored is 0.16 as given,
    // not the 0.2 that it rounds to.
    binding.setValue(0.16);
    EXPECT_EQ(stored, 0.16);
    EXPECT_EQ(binding.value(), 0.16);
    binding.setValue(0.24);
    EXPECT_EQ(stored, 0.24);
    ASSERT_TRUE(waitUntil([&] { return plays->size() == 1; }));
    // Gives a wrong second play the time to appear before the count is read again.
    settle();
    EXPECT_EQ(plays->size(), 1) << "0.16 -> 0.24 stays in one step";

    int count = 10;
    const ValueBinding<int> everyWrite = withFeedback(ValueBinding<int>::of(count), marker(), 0);
    everyWrite.setValue(10);
    everyWrite.setValue(10);
    // One play from the stepped binding above and two from these writes make three.
    EXPECT_TRUE(waitUntil([&] { return plays->size() == 3; })) << "an integer step of 0 plays on every write";
}
