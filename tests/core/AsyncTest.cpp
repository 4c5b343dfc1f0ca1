/*
 * Exercises a subject that broadcasts values to async streams, a function that gathers several
 * tasks, and a lookup of objects through the parents of Qt Quick items. The helper coroutines
 * write into state the test holds, and the test waits until that state shows the result. QCoro
 * tasks run at once up to their first suspension, so a helper has registered or started its work
 * by the time its call returns. The thread tests also record where a coroutine was resumed.
 */
#include "core/AsyncPassthroughSubject.h"
#include "core/WhenAll.h"
#include "ui/ObservableEnvironment.h"

#include "Printers.h"
#include "support/Wait.h"

#include <QCoro/QCoroTimer>
#include <QQuickItem>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace mivora;

namespace {

using Subject = AsyncPassthroughSubject<int>;

// Drains a stream into a list until it ends.
struct Listener
{
    QList<int> values;
    // Tells a stream that has ended from one that is merely quiet.
    bool ended = false;
};

// Both parameters are taken by value, so the coroutine owns its stream and shares the listener
// even after the caller has gone.
QCoro::Task<> listen(Subject::Stream stream, std::shared_ptr<Listener> into)
{
    // The loop tests the optional and not the number in it, so a sent 0 is a value like others and
    // only an empty result ends it.
    while (const auto value = co_await stream.next())
        into->values.append(*value);
    into->ended = true;
}

// The returned task is dropped and the coroutine runs on by itself. The stream is registered
// before this returns, so values sent afterwards reach the listener.
std::shared_ptr<Listener> startListening(Subject &subject)
{
    auto listener = std::make_shared<Listener>();
    listen(subject.notifications(), listener);
    return listener;
}

// Gives value, or fails, after ms milliseconds on the caller's event loop. The flag behind
// finished is set before the failure is thrown and must outlive the task.
QCoro::Task<int> after(int ms, int value, bool fail = false, bool *finished = nullptr)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    if (finished)
        *finished = true;
    if (fail)
        throw std::runtime_error("failed");
    co_return value;
}

// Never suspends, so the task is already finished when the call returns. A failure is kept in the
// task and does not reach the caller here.
QCoro::Task<int> ready(int value, bool fail = false)
{
    if (fail)
        throw std::runtime_error("failed");
    co_return value;
}

// Resumes the awaiting coroutine on the thread of `target` (through its event loop).
struct ResumeOn
{
    QObject *target;
    // Suspends even when already on the target's thread.
    bool await_ready() { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // A queued call runs in the event loop of the target's thread; without a running loop
        // there the coroutine would stay suspended.
        QMetaObject::invokeMethod(
            target, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() { }
};

// Waits a little on this thread, then finishes on the thread of `target`.
QCoro::Task<int> finishOn(QObject *target, int value, QThread **finishedOn)
{
    // This timer needs the caller's event loop, which runs only once the test waits. By then
    // whenAll has been awaited, so the result really arrives from the other thread while the
    // caller is suspended.
    co_await after(1, 0);
    ResumeOn resume {target};
    co_await resume;
    *finishedOn = QThread::currentThread();
    co_return value;
}

// A thread with an event loop and an object living there.
struct Worker
{
    QThread thread;
    QObject object;
    Worker()
    {
        // Moved before the thread starts, so that calls queued to the object run on that thread.
        object.moveToThread(&thread);
        thread.start();
    }
    ~Worker()
    {
        // A QThread must not be destroyed while it runs, so its loop is told to end and is waited
        // for before the members go.
        thread.quit();
        thread.wait();
    }
};

// Fills resumedOn before results, so a test that has seen results can read the thread as well.
QCoro::Task<> gather(
    std::vector<QCoro::Task<int>> tasks, std::optional<QList<int>> *results, QThread **resumedOn)
{
    QList<int> values = co_await whenAll(std::move(tasks));
    *resumedOn = QThread::currentThread();
    *results = std::move(values);
}

} // namespace

TEST(AsyncPassthroughSubject, DeliversToStreamsRegisteredBeforeTheValue)
{
    Subject subject;
    subject.send(0); // nobody listens: gone
    auto first = startListening(subject);
    auto second = startListening(subject);
    for (int i = 1; i <= 5; ++i)
        subject.send(i);
    // Registered after 5 was sent, so its first value is 6; earlier values are not replayed.
    auto late = startListening(subject);
    subject.send(6);
    ASSERT_TRUE(test::waitUntil([&] { return first->values.size() == 6 && late->values.size() == 1; }));
    EXPECT_EQ(first->values, (QList<int> {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(second->values, first->values);
    EXPECT_EQ(late->values, QList<int> {6});
    EXPECT_FALSE(first->ended);
}

TEST(AsyncPassthroughSubject, FinishEndsStreamsAfterTheirBufferedValues)
{
    Subject subject;
    // This stream is not awaited yet: its values wait in its buffer.
    auto stream = subject.notifications();
    subject.send(1);
    subject.send(2);
    subject.finish();
    subject.send(3); // reaches no earlier stream
    auto buffered = std::make_shared<Listener>();
    // The stream still holds 1 and 2 and gives them first, then its end. The 3 came after finish
    // and is not among them.
    listen(std::move(stream), buffered);
    ASSERT_TRUE(test::waitUntil([&] { return buffered->ended; }));
    EXPECT_EQ(buffered->values, (QList<int> {1, 2}));

    // The subject stays usable.
    auto later = startListening(subject);
    subject.send(4);
    subject.finish();
    ASSERT_TRUE(test::waitUntil([&] { return later->ended; }));
    EXPECT_EQ(later->values, QList<int> {4});
}

TEST(AsyncPassthroughSubject, ClosedStreamsEndAndDestructionEndsAll)
{
    auto subject = std::make_unique<Subject>();
    auto stream = subject->notifications();
    auto listener = std::make_shared<Listener>();
    subject->send(1);
    stream.close(); // the listener stops listening: buffered values go too
    listen(std::move(stream), listener);
    subject->send(2);
    ASSERT_TRUE(test::waitUntil([&] { return listener->ended; }));
    EXPECT_TRUE(listener->values.isEmpty());

    // This listener is suspended with an empty buffer, so destroying the subject has to wake it;
    // otherwise it would wait forever.
    auto waiting = startListening(*subject);
    test::spinFor(std::chrono::milliseconds(5));
    subject.reset();
    EXPECT_TRUE(test::waitUntil([&] { return waiting->ended; }));
}

TEST(AsyncPassthroughSubject, SendsFromAnotherThreadArriveInOrder)
{
    Subject subject;
    auto listener = startListening(subject);
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < 1000; ++i)
            subject.send(i);
    }));
    worker->start();
    // The list has no lock. Reading it while the worker still sends works because the listener is
    // resumed on this thread, not on the sender's.
    ASSERT_TRUE(test::waitUntil([&] { return listener->values.size() == 1000; }));
    // The worker uses subject by reference, so it must have finished before subject goes out of
    // scope.
    worker->wait();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(listener->values[i], i);
}

// Coroutines suspended on a thread that has since ended (its event dispatcher
// gone): what wakes them neither posts to the dispatcher nor loses the value,
// it resumes them at once.
TEST(AsyncPassthroughSubject, ListenersOfAThreadThatEndedAreResumedByTheSender)
{
    Subject subject;
    auto listener = std::make_shared<Listener>();
    Subject gathered;
    std::optional<QList<int>> results;
    QThread *resumedOn = nullptr;
    // This thread runs the function and ends without entering an event loop. Nothing has been sent
    // yet, so both coroutines are left suspended at their first next().
    std::unique_ptr<QThread> thread(QThread::create([&] {
        listen(subject.notifications(), listener);
        std::vector<QCoro::Task<int>> tasks;
        // The stream is a parameter and not a capture: parameters live in the coroutine, while
        // captures would die with the temporary lambda.
        tasks.push_back([](Subject::Stream stream) -> QCoro::Task<int> {
            const std::optional<int> value = co_await stream.next();
            co_return value.value_or(-1);
        }(gathered.notifications()));
        gather(std::move(tasks), &results, &resumedOn);
    }));
    thread->start();
    ASSERT_TRUE(thread->wait(QDeadlineTimer(10000)));
    thread.reset();

    // No wait follows: the listener runs inside send, so its value is there when send returns. The
    // gathered task below behaves the same way.
    subject.send(7);
    EXPECT_EQ(listener->values, QList<int> {7});
    gathered.send(8);
    ASSERT_TRUE(results.has_value());
    EXPECT_EQ(*results, QList<int> {8});
    EXPECT_EQ(resumedOn, QThread::currentThread());

    // Suspended again, now on this thread.
    subject.finish();
    EXPECT_TRUE(test::waitUntil([&] { return listener->ended; }));
}

TEST(WhenAll, GathersInOrderOfFinishing)
{
    std::optional<QList<int>> empty;
    // With no task to wait for, nothing would ever wake the caller, so an empty list must finish
    // by itself.
    whenAll(std::vector<QCoro::Task<int>>()).then([&](QList<int> r) { empty = r; });
    ASSERT_TRUE(test::waitUntil([&] { return empty.has_value(); }));
    EXPECT_TRUE(empty->isEmpty());

    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(after(80, 1));
    tasks.push_back(after(5, 2));
    tasks.push_back(after(40, 3));
    std::optional<QList<int>> results;
    whenAll(std::move(tasks)).then([&](QList<int> r) { results = r; });
    ASSERT_TRUE(test::waitUntil([&] { return results.has_value(); }));
    // The delays are 80, 5 and 40 ms, so value 2 comes first, then 3, then 1; the order of the
    // list does not count.
    EXPECT_EQ(*results, (QList<int> {2, 3, 1}));
}

TEST(WhenAll, FailureIsThrownAfterEveryTaskFinished)
{
    bool slowFinished = false;
    bool slowFinishedWhenThrown = false;
    bool threw = false;
    std::vector<QCoro::Task<int>> tasks;
    // The failures come at 5 and 20 ms, the good result at 80 ms. The handler copies slowFinished
    // at the moment of the throw, since a later look would find it true in either case.
    tasks.push_back(after(80, 1, false, &slowFinished));
    tasks.push_back(after(5, 2, true));
    tasks.push_back(after(20, 3, true));
    whenAll(std::move(tasks))
        .then([](QList<int>) {},
            [&](const std::exception &e) {
                threw = QString::fromUtf8(e.what()) == u"failed";
                slowFinishedWhenThrown = slowFinished;
            });
    ASSERT_TRUE(test::waitUntil([&] { return threw; }));
    EXPECT_TRUE(slowFinishedWhenThrown); // not cancelled, waited for
}

TEST(WhenAll, TasksAlreadyFinishedWhenAwaited)
{
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(ready(1));
    tasks.push_back(ready(2));
    tasks.push_back(ready(3));
    std::optional<QList<int>> results;
    whenAll(std::move(tasks)).then([&](QList<int> r) { results = r; });
    ASSERT_TRUE(test::waitUntil([&] { return results.has_value(); }));
    // All three were done before whenAll saw them, so they are taken in the order of the list.
    EXPECT_EQ(*results, (QList<int> {1, 2, 3}));

    // A finished failure still waits for the task that runs on.
    bool slowFinished = false;
    bool slowFinishedWhenThrown = false;
    bool threw = false;
    // A moved-from vector has no promised content; clear makes it empty for reuse.
    tasks.clear();
    tasks.push_back(ready(1, true));
    tasks.push_back(after(20, 2, false, &slowFinished));
    tasks.push_back(ready(3));
    whenAll(std::move(tasks))
        .then([](QList<int>) {},
            [&](const std::exception &) {
                threw = true;
                slowFinishedWhenThrown = slowFinished;
            });
    ASSERT_TRUE(test::waitUntil([&] { return threw; }));
    EXPECT_TRUE(slowFinishedWhenThrown);
}

TEST(WhenAll, LastTaskFinishingOnAnotherThreadResumesTheCallerOnItsOwn)
{
    Worker worker;
    QThread *finishedOn = nullptr;
    QThread *resumedOn = nullptr;
    std::optional<QList<int>> results;
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(ready(1));
    tasks.push_back(finishOn(&worker.object, 2, &finishedOn));
    gather(std::move(tasks), &results, &resumedOn);
    ASSERT_TRUE(test::waitUntil([&] { return results.has_value(); }));
    EXPECT_EQ(*results, (QList<int> {1, 2}));
    EXPECT_EQ(finishedOn, &worker.thread);
    // The last task ended on the worker, yet the gathering coroutine goes on where it was
    // suspended.
    EXPECT_EQ(resumedOn, QThread::currentThread());
}

namespace {
// Neither class has Q_OBJECT, so both share QObject's meta object, and the lookup has to tell them
// apart by their C++ type.
class ChatState : public QObject
{
};
class Theme : public QObject
{
};
} // namespace

TEST(ObservableEnvironment, NearestPlacementOfTheSameTypeWins)
{
    QQuickItem root, child, grandchild;
    child.setParentItem(&root);
    grandchild.setParentItem(&child);
    ChatState outer, inner;
    Theme theme;

    EXPECT_EQ(ObservableEnvironment::get<ChatState>(&grandchild), nullptr);
    ObservableEnvironment::set(&root, &outer);
    EXPECT_EQ(ObservableEnvironment::get<ChatState>(&grandchild), &outer);
    // The search starts at the item itself, not at its parent.
    EXPECT_EQ(ObservableEnvironment::get<ChatState>(&root), &outer);

    // Another type does not replace it.
    ObservableEnvironment::set(&child, &theme);
    EXPECT_EQ(ObservableEnvironment::get<ChatState>(&grandchild), &outer);
    EXPECT_EQ(ObservableEnvironment::get<Theme>(&grandchild), &theme);
    EXPECT_EQ(ObservableEnvironment::get<Theme>(&root), nullptr);

    // The same type further inside does, for the items inside only.
    ObservableEnvironment::set(&child, &inner);
    EXPECT_EQ(ObservableEnvironment::get<ChatState>(&grandchild), &inner);
    EXPECT_EQ(ObservableEnvironment::get<ChatState>(&root), &outer);

    // Explicitly none: the items inside see no object.
    ObservableEnvironment::set<ChatState>(&child, nullptr);
    // A placed null hides the outer object, whereas reset removes the placement and lets the outer
    // one show again.
    EXPECT_EQ(ObservableEnvironment::get<ChatState>(&grandchild), nullptr);
    ObservableEnvironment::reset<ChatState>(&child);
    EXPECT_EQ(ObservableEnvironment::get<ChatState>(&grandchild), &outer);

    {
        ChatState shortLived;
        ObservableEnvironment::set(&child, &shortLived);
        EXPECT_EQ(ObservableEnvironment::get<ChatState>(&grandchild), &shortLived);
    }
    // The destroyed object leaves its placement behind as none, so the search still stops at
    // child. Moving grandchild under root takes child out of the path, and outer is found.
    EXPECT_EQ(ObservableEnvironment::get<ChatState>(&grandchild), nullptr);
    grandchild.setParentItem(&root);
    EXPECT_EQ(ObservableEnvironment::get<ChatState>(&grandchild), &outer);
}
