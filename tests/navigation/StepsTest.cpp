/*
 * Checks how a path change that adds several screens is split into steps and written one screen at
 * a time, 650 ms apart. NavigationSteps computes the steps; the withDelaysIfUnsupported calls read
 * a path through a binding, a named property or a navigator, apply the caller's transform and
 * write the result. Tests on ManualClockTest advance the time by hand and look at the recorded
 * writes, while the last two start their calls on another thread and wait on the real event loop.
 */
#include "NavigationTestSupport.h"
#include "navigation/NavigationPathHolder.h"
#include "navigation/NavigationSteps.h"
#include "navigation/Navigator.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QThread>

#include <thread>

using namespace mivora;
using namespace mivora::test;
using namespace std::chrono_literals;

namespace {

using Steps = QList<QStringList>;

QStringList split(const char *text)
{
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

// A screen array behind a binding that records each write with its time.
// Times are counted from the recorder's creation.
struct Recorded
{
    explicit Recorded(QStringList start)
        : value(std::move(start))
    { }
    QStringList value;
    QList<std::pair<qint64, QStringList>> writes;
    const qint64 start = MainScheduler::shared().now().count();
    // The binding captures this, so a copy of the object would go on writing to the original; use
    // it where it was made.
    const ValueBinding<QStringList> m_binding {[this] { return value; },
        [this](const QStringList &v) {
            value = v;
            writes.append({MainScheduler::shared().now().count() - start, v});
        }};
    const ValueBinding<QStringList> &binding() const { return m_binding; }
};

// A QCoro task starts to run when called, so the callers drop the returned task and watch done
// instead, which has to outlive the coroutine.
QCoro::Task<> awaitThenMark(QCoro::Task<> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

QCoro::Task<> awaitThenNoteThread(QCoro::Task<> task, QThread **thread)
{
    co_await std::move(task);
    *thread = QThread::currentThread();
}

} // namespace

// The first step is the target cut to the length of the start, and each further step adds one
// element: a b to c d e f gives c d, c d e, c d e f. A target no longer than the start is the only
// step.
TEST(NavigationSteps, stepsOfTheWorkedExamples)
{
    struct Case
    {
        const char *from;
        const char *to;
        Steps steps;
    };
    const Case cases[] = {
        {"a", "a b c", {split("a"), split("a b"), split("a b c")}},
        {"a", "a b", {split("a"), split("a b")}},
        {"a b c", "a", {split("a")}},
        {"", "x y", {{}, split("x"), split("x y")}},
        {"a b", "c d e f", {split("c d"), split("c d e"), split("c d e f")}},
        {"a b", "a b", {split("a b")}},
        {"a b", "", {{}}},
        {"a b", "x y z", {split("x y"), split("x y z")}},
    };
    for (const Case &c : cases) {
        const Steps steps = NavigationSteps::calculateSteps(split(c.from), split(c.to));
        EXPECT_EQ(steps, c.steps) << c.from << " -> " << c.to;
        // Growing by n gives n + 1 steps, so fewer than three steps means that at most one screen
        // is added.
        EXPECT_EQ(NavigationSteps::canApplyInOneUpdate(split(c.from), split(c.to)), steps.size() < 3)
            << c.from << " -> " << c.to;
    }
}

TEST_F(ManualClockTest, steppedChangeWritesOneScreenPerPause)
{
    Recorded path(split("a"));
    int completions = 0;
    qint64 completedAt = -1;
    withDelaysIfUnsupported<QString>(
        path.binding(),
        [](QStringList &p) {
            p << "b"
              << "c";
        },
        [&] {
            ++completions;
            completedAt = scheduler().now().count() - path.start;
        });
    EXPECT_TRUE(path.writes.isEmpty()); // the stepping starts on a later turn
    scheduler().advance(2000ms);
    // The first step repeats the start and costs no pause, so a b is written at 0 as well. Each
    // added screen is followed by a pause: c comes at 650, the completion at 1300.
    const QList<std::pair<qint64, QStringList>> expected {
        {0, split("a")}, {0, split("a b")}, {650, split("a b c")}};
    EXPECT_EQ(path.writes, expected);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(completedAt, 1300);
}

TEST_F(ManualClockTest, oneUpdateChangesAreWrittenAtOnceWithoutCompletion)
{
    struct Case
    {
        const char *from;
        const char *to;
    };
    const Case cases[] = {{"a", "a b"}, {"a b c", "a"}, {"a b", "a b"}, {"a b", ""}};
    for (const Case &c : cases) {
        Recorded path(split(c.from));
        bool completed = false;
        const QStringList target = split(c.to);
        withDelaysIfUnsupported<QString>(
            path.binding(), [&](QStringList &p) { p = target; }, [&] { completed = true; });
        // Counted before the clock moves, so the write happened within the call. Even an unchanged
        // path is written once, and the completion is not called, so nothing may wait for it here.
        ASSERT_EQ(path.writes.size(), 1) << c.from << " -> " << c.to;
        EXPECT_EQ(path.writes.first().second, target);
        scheduler().advance(2000ms);
        EXPECT_EQ(path.writes.size(), 1);
        EXPECT_FALSE(completed);
    }
}

TEST_F(ManualClockTest, aNewChangeSupersedesARunningStepping)
{
    Recorded path(split("a"));
    int firstCompletions = 0;
    withDelaysIfUnsupported<QString>(
        path.binding(),
        [](QStringList &p) {
            p << "b"
              << "c"
              << "d";
        },
        [&] { ++firstCompletions; });
    // a b lands at 0, a b c at 650, and d would be due at 1300, so at 700 the first change is in
    // the middle of a pause.
    scheduler().advance(700ms);
    EXPECT_EQ(path.value, split("a b c"));

    // A pop while the first change pauses: written at once; the first writes nothing more.
    withDelaysIfUnsupported<QString>(path.binding(), [](QStringList &p) { p = split("a"); });
    EXPECT_EQ(path.value, split("a"));
    // Being superseded also counts as an end: the completion runs on the next turn, once, and not
    // again when d would have been due.
    scheduler().advance(0ms);
    EXPECT_EQ(firstCompletions, 1);
    scheduler().advance(3000ms);
    EXPECT_EQ(path.value, split("a"));
    EXPECT_EQ(firstCompletions, 1);

    // A stepped change superseded by another stepped change: only the second goes on.
    int second = 0;
    int third = 0;
    withDelaysIfUnsupported<QString>(
        path.binding(),
        [](QStringList &p) {
            p << "x"
              << "y"
              << "z";
        },
        [&] { ++second; });
    scheduler().advance(0ms);
    EXPECT_EQ(path.value, split("a x"));
    // This transform gets the path as it stands, a x, not the target of the change it replaces, so
    // p and q follow x, and y and z are lost.
    withDelaysIfUnsupported<QString>(
        path.binding(),
        [](QStringList &p) {
            p << "p"
              << "q";
        },
        [&] { ++third; });
    scheduler().advance(3000ms);
    EXPECT_EQ(path.value, split("a x p q"));
    EXPECT_EQ(second, 1);
    EXPECT_EQ(third, 1);
}

TEST_F(ManualClockTest, cancellingTheAwaitedFormKeepsTheLastStep)
{
    Recorded path(split("a"));
    CancellationToken token;
    bool returned = false;
    awaitThenMark(withDelaysIfUnsupportedAsync<QString>(
                      path.binding(),
                      [](QStringList &p) {
                          p << "b"
                            << "c"
                            << "d";
                      },
                      token),
        &returned);
    scheduler().advance(0ms);
    EXPECT_EQ(path.value, split("a b"));
    // Cancelling stops further writes but undoes none, and the awaiting coroutine still gets to go
    // on.
    token.cancel();
    scheduler().advance(3000ms);
    EXPECT_TRUE(waitUntil([&] { return returned; }));
    EXPECT_EQ(path.value, split("a b"));

    // Uncancelled, the awaited form returns a pause after the last step.
    returned = false;
    awaitThenMark(withDelaysIfUnsupportedAsync<QString>(path.binding(),
                      [](QStringList &p) {
                          p << "c"
                            << "d";
                      }),
        &returned);
    // The steps are a b and a b c at 0, a b c d at 650, and the return at 1300. One millisecond
    // before that, events are processed so that an early return would show.
    scheduler().advance(1299ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(path.value, split("a b c d"));
    EXPECT_FALSE(returned);
    scheduler().advance(1ms);
    EXPECT_TRUE(waitUntil([&] { return returned; }));
}

TEST_F(ManualClockTest, everyHolderStepsTheSameWay)
{
    const QList<QVariant> target = variants({1, 2, 3});
    auto transform = [target](QList<QVariant> &p) { p = target; };

    NavigationPathHolder holder(variants({1}));
    QList<QList<QVariant>> holderWrites;
    QObject::connect(
        &holder, &NavigationPathHolder::pathChanged, [&] { holderWrites.append(holder.path()); });
    withDelaysIfUnsupported(&holder, "path", transform);

    NBNavigationPath path(variants({1}));
    QList<QList<QVariant>> pathWrites;
    withDelaysIfUnsupported(ValueBinding<NBNavigationPath>([&] { return path; },
                                [&](const NBNavigationPath &p) {
                                    path = p;
                                    pathWrites.append(p.elements);
                                }),
        [&](NBNavigationPath &p) { p.elements = target; });

    scheduler().advance(1000ms);
    const QList<QList<QVariant>> changes {variants({1, 2}), variants({1, 2, 3})};
    EXPECT_EQ(holderWrites, changes); // the first step equals the start: no change
    EXPECT_EQ(pathWrites, (QList<QList<QVariant>> {variants({1}), variants({1, 2}), variants({1, 2, 3})}));

    // A holder that goes away ends its stepping.
    auto gone = std::make_unique<NavigationPathHolder>(QList<QVariant>());
    bool completed = false;
    withDelaysIfUnsupported(gone.get(), "path", transform, [&] { completed = true; });
    // Destroyed before the clock has moved, so the stepping has not begun. The completion is
    // called all the same, so code waiting for it is not left hanging.
    gone.reset();
    scheduler().advance(3000ms);
    EXPECT_TRUE(completed);
}

TEST(NavigationSteps, callsOffTheGuiThreadArePostedToIt)
{
    QStringList value;
    QThread *writer = nullptr;
    const ValueBinding<QStringList> binding([&] { return value; },
        [&](const QStringList &v) {
            value = v;
            writer = QThread::currentThread();
        });
    // After the join no other thread touches value, and the call has returned without writing. The
    // write comes when waitUntil lets the GUI thread handle its events.
    std::thread([&] { withDelaysIfUnsupported<QString>(binding, [](QStringList &p) { p << "a"; }); }).join();
    EXPECT_TRUE(value.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !value.isEmpty(); }));
    EXPECT_EQ(writer, QCoreApplication::instance()->thread());
}

// Awaited on another thread, every form reads, transforms and writes its
// holder on the GUI thread, and the awaiting coroutine goes on there.
TEST(NavigationSteps, awaitedFormsMoveToTheGuiThread)
{
    QThread *const gui = QCoreApplication::instance()->thread();
    QList<QThread *> threads;
    const auto note = [&threads] { threads.append(QThread::currentThread()); };

    QList<QVariant> list;
    const ValueBinding<QList<QVariant>> listBinding([&] {
        note();
        return list;
    },
        [&](const QList<QVariant> &v) {
            note();
            list = v;
        });
    NBNavigationPath path;
    const ValueBinding<NBNavigationPath> pathBinding([&] {
        note();
        return path;
    },
        [&](const NBNavigationPath &v) {
            note();
            path = v;
        });
    NavigationPathHolder holder(QList<QVariant> {});
    QObject::connect(&holder, &NavigationPathHolder::pathChanged, note);
    // The navigator works on the same list as the first form, so list ends up with two elements
    // and the other holders with one.
    Navigator navigator(listBinding);

    const auto push = [&](QList<QVariant> &p) {
        note();
        p.append(1);
    };
    // Wrapped in functions so that each task is created on the other thread, not here.
    const std::function<QCoro::Task<>()> forms[] = {
        [&] { return withDelaysIfUnsupportedAsync<QVariant>(listBinding, push); },
        [&] {
            return withDelaysIfUnsupportedAsync(pathBinding, [&](NBNavigationPath &p) { push(p.elements); });
        },
        [&] { return withDelaysIfUnsupportedAsync(&holder, "path", push); },
        [&] { return navigator.withDelaysIfUnsupportedAsync(push); },
    };
    for (qsizetype i = 0; i < std::ssize(forms); ++i) {
        SCOPED_TRACE(i);
        threads.clear();
        QThread *goesOnIn = nullptr;
        // The thread only starts the coroutine and ends; the rest runs in the event loop below.
        // goesOnIn is written from there, so the wait has to come before the end of the loop body.
        std::thread([&] { awaitThenNoteThread(forms[i](), &goesOnIn); }).join();
        ASSERT_TRUE(waitUntil([&] { return goesOnIn != nullptr; }));
        EXPECT_EQ(goesOnIn, gui);
        EXPECT_GE(threads.size(), 2); // the transform and a write (and a read where seen)
        EXPECT_EQ(threads.count(gui), threads.size());
    }
    EXPECT_EQ(list, variants({1, 1}));
    EXPECT_EQ(path.elements, variants({1}));
    EXPECT_EQ(holder.path(), variants({1}));
}
