/*
 * Brings work from any thread to the application's thread and catches what it throws. runOnMain
 * posts a body to the event loop, or stores it until an application object exists; the startup
 * hook then posts what was stored. asyncOnMainActor wraps a coroutine and goes the same way.
 * Errors from both paths end in reportEscapedError, which calls the installed reporter or logs a
 * warning.
 */
#include "core/MainThread.h"

#include "core/LoggingCategories.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>
#include <vector>

namespace mivora {

namespace {

std::mutex reporterMutex;

EscapedErrorReporter &reporterSlot()
{
    // Never deleted, so errors can still be reported while static objects are being destroyed.
    static auto *reporter = new EscapedErrorReporter;
    return *reporter;
}

QString describe(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) { }
    return QStringLiteral("unknown error");
}

// Takes the body by value so that it lives in this coroutine's frame: a lambda's captures must
// outlast every suspension of the coroutine it started.
QCoro::Task<> guarded(std::function<QCoro::Task<>()> body)
{
    try {
        co_await body();
    } catch (...) {
        reportEscapedError(QStringLiteral("Error escaped a main-thread task"), std::current_exception());
    }
}

void post(QCoreApplication *app, std::function<void()> body)
{
    QMetaObject::invokeMethod(
        app,
        [body = std::move(body)] {
            try {
                body();
            } catch (...) {
                reportEscapedError(
                    QStringLiteral("Error escaped a main-thread call"), std::current_exception());
            }
        },
        Qt::QueuedConnection);
}

// Work submitted while there is no application object, in submission order.
struct Waiting
{
    std::mutex mutex;
    std::vector<std::function<void()>> bodies;
};

// Also never deleted, so work can be submitted at any point of the process's life.
Waiting &waiting()
{
    static auto *state = new Waiting;
    return *state;
}

// Posts the waiting work ahead of anything submitted later. Holds the lock.
void postWaiting(QCoreApplication *app, Waiting &state)
{
    for (std::function<void()> &body : state.bodies)
        post(app, std::move(body));
    state.bodies.clear();
}

// Called as each application object is built.
void postWaitingWork()
{
    Waiting &state = waiting();
    std::lock_guard guard(state.mutex);
    if (QCoreApplication *app = QCoreApplication::instance())
        postWaiting(app, state);
}

} // namespace

// Qt runs this hook for each application object, so work stored between two of them is posted too.
Q_COREAPP_STARTUP_FUNCTION(postWaitingWork)

void runOnMain(std::function<void()> body)
{
    if (!body)
        return;
    Waiting &state = waiting();
    // Held through the posting, so the order in the event queue is the order of submission. The
    // bodies are only queued here and don't run under the lock.
    std::lock_guard guard(state.mutex);
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        state.bodies.push_back(std::move(body));
        return;
    }
    // Covers a call that finds the application object before the startup hook has run; the older
    // work must still go first.
    if (!state.bodies.empty())
        postWaiting(app, state);
    post(app, std::move(body));
}

void asyncOnMainActor(std::function<QCoro::Task<>()> body)
{
    if (!body)
        return;
    runOnMain([body = std::move(body)]() mutable {
        // The task runs on by itself once this handle is gone.
        guarded(std::move(body));
    });
}

bool isGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void setEscapedErrorReporter(EscapedErrorReporter reporter)
{
    std::lock_guard guard(reporterMutex);
    reporterSlot() = std::move(reporter);
}

void reportEscapedError(const QString &message, std::exception_ptr error) noexcept
{
    // Copied and called outside the lock, so a reporter may itself install another without a
    // deadlock.
    EscapedErrorReporter reporter;
    {
        std::lock_guard guard(reporterMutex);
        reporter = reporterSlot();
    }
    // If the reporter throws, the error still reaches the log below.
    try {
        if (reporter) {
            reporter(message, error);
            return;
        }
    } catch (...) { }
    qCWarning(lcCore).noquote() << message + QStringLiteral(": ") + describe(error);
}

} // namespace mivora
