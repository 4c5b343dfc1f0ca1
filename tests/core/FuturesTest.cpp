#include "core/Futures.h"

#include "support/Wait.h"

#include <QException>
#include <QFutureInterface>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

using namespace mivora;

namespace {

// A future finished from outside in the two steps QFutureInterface<T> takes:
// the state becomes Finished, then the continuation runs.
struct Finishing : QFutureInterface<int>
{
    using QFutureInterfaceBase::runContinuation;
};

// Turns the event loop until what was posted to the GUI thread before this
// call has been handled.
void settle()
{
    QObject marker;
    bool reached = false;
    QMetaObject::invokeMethod(
        &marker, [&reached] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(test::waitUntil([&reached] { return reached; }));
}

} // namespace

// Attached while another thread is between the two steps of its finish: the
// result comes once, on the GUI thread.
TEST(WhenReadyTest, AFutureFinishingOnAnotherThreadWhileAttachedHandsItsResultOnce)
{
    Finishing finishing;
    finishing.reportStarted();
    std::promise<void> finished;
    std::promise<void> attached;
    std::thread worker([&finishing, &finished, attached = attached.get_future()] {
        finishing.reportResult(7);
        finishing.QFutureInterfaceBase::reportFinished();
        finished.set_value();
        attached.wait();
        finishing.runContinuation();
    });
    finished.get_future().wait();

    QObject context;
    QList<int> used;
    QThread *usedOn = nullptr;
    whenReady(finishing.future(), &context, [&](int value) {
        used.append(value);
        usedOn = QThread::currentThread();
    });
    EXPECT_TRUE(used.isEmpty()) << "never inside the call";
    attached.set_value();
    worker.join();

    settle();
    EXPECT_EQ(used, QList<int> {7});
    EXPECT_EQ(usedOn, QThread::currentThread());
}

// Nothing is called for a future that ends without a result to hand over, or
// once its context is gone; a context deleted by the use itself is no fault.
TEST(WhenReadyTest, CallsNothingForACancelledFailedOrEmptyFutureOrAContextGone)
{
    enum class End { cancelled, failed, noResult, contextGone, contextGoneAfterFinish };
    for (const End end :
        {End::cancelled, End::failed, End::noResult, End::contextGone, End::contextGoneAfterFinish}) {
        SCOPED_TRACE(int(end));
        QFutureInterface<int> work;
        work.reportStarted();
        auto context = std::make_unique<QObject>();
        int calls = 0;
        whenReady(work.future(), context.get(), [&calls](int) { ++calls; });
        if (end == End::contextGone)
            context.reset();
        std::thread worker([&work, end] {
            if (end == End::cancelled)
                work.cancel();
            else if (end == End::failed)
                work.reportException(QException());
            else if (end != End::noResult)
                work.reportResult(1);
            work.reportFinished();
        });
        worker.join();
        if (end == End::contextGoneAfterFinish)
            context.reset();
        settle();
        EXPECT_EQ(calls, 0);
    }

    auto context = std::make_unique<QObject>();
    bool used = false;
    whenReady(QtFuture::makeReadyFuture(3), context.get(), [&](int) {
        context.reset();
        used = true;
    });
    ASSERT_TRUE(test::waitUntil([&used] { return used; }));
    settle();
}
