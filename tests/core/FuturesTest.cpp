#include "core/Futures.h"
#include "core/MainThread.h"

#include "support/Wait.h"

#include <QException>
#include <QCoreApplication>
#include <QFutureInterface>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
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

// Collects the warnings of "mivora.core" while it lives, from any thread; other
// messages go on to the handler installed before.
class CoreWarnings
{
public:
    CoreWarnings()
    {
        {
            std::lock_guard guard(mutex());
            lines().clear();
        }
        previous() = qInstallMessageHandler(&handle);
    }
    ~CoreWarnings() { qInstallMessageHandler(previous()); }
    CoreWarnings(const CoreWarnings &) = delete;
    CoreWarnings &operator=(const CoreWarnings &) = delete;

    static QStringList taken()
    {
        std::lock_guard guard(mutex());
        return lines();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg && context.category && qstrcmp(context.category, "mivora.core") == 0) {
            std::lock_guard guard(mutex());
            lines().append(message);
            return;
        }
        previous()(type, context, message);
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
};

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

// Off the GUI thread, or with a context of another thread, in every build: a
// warning, no watcher, and nothing called, however the future ends.
TEST(WhenReadyTest, AWrongThreadCallsNothingAndSaysSo)
{
    CoreWarnings warnings;
    QThread other;
    other.start();
    QObject guiContext;
    QObject otherContext;
    otherContext.moveToThread(&other);

    QFutureInterface<int> work;
    work.reportStarted();
    std::atomic_int calls = 0;
    const auto use = [&calls](int) { ++calls; };
    // From the other thread, with a context of the GUI thread and with its own.
    for (QObject *context : {&guiContext, &otherContext}) {
        QMetaObject::invokeMethod(
            &otherContext, [&work, context, use] { whenReady(work.future(), context, use); },
            Qt::BlockingQueuedConnection);
    }
    // From the GUI thread with a context of the other thread.
    whenReady(work.future(), &otherContext, use);

    work.reportResult(5);
    work.reportFinished();
    // Both threads have handled what the finish posted them.
    QMetaObject::invokeMethod(&otherContext, [] { }, Qt::BlockingQueuedConnection);
    settle();
    QMetaObject::invokeMethod(&otherContext, [] { }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(guiContext.children().isEmpty());
    QMetaObject::invokeMethod(
        &otherContext, [&otherContext] { EXPECT_TRUE(otherContext.children().isEmpty()); },
        Qt::BlockingQueuedConnection);
    EXPECT_EQ(CoreWarnings::taken().size(), 3) << CoreWarnings::taken().join(u'|').toStdString();

    QMetaObject::invokeMethod(
        &otherContext, [&otherContext] { otherContext.moveToThread(QCoreApplication::instance()->thread()); },
        Qt::BlockingQueuedConnection);
    other.quit();
    other.wait();
}

// An exception thrown by `use` goes to the escaped error reporter, not into
// the event loop, and later continuations still run.
TEST(WhenReadyTest, AnErrorEscapingUseGoesToTheReporter)
{
    QStringList reported;
    setEscapedErrorReporter([&](const QString &message, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::runtime_error &e) {
            reported.append(message + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    });
    QObject context;
    bool after = false;
    whenReady(QtFuture::makeReadyFuture(1), &context, [](int) { throw std::runtime_error("thrown by use"); });
    whenReady(QtFuture::makeReadyFuture(2), &context, [&after](int) { after = true; });
    bool done = false;
    try {
        done = test::waitUntil([&] { return after && !reported.isEmpty(); });
    } catch (...) {
        ADD_FAILURE() << "the error reached the event loop";
    }
    setEscapedErrorReporter({});
    EXPECT_TRUE(done);
    EXPECT_EQ(reported, QStringList {QStringLiteral("Error escaped a continuation: thrown by use")});
}
