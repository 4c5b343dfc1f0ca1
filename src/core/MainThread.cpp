#include "core/MainThread.h"

#include "core/LoggingCategories.h"

#include <QCoreApplication>

#include <mutex>

namespace mivora {

namespace {

std::mutex reporterMutex;

EscapedErrorReporter &reporterSlot()
{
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

QCoro::Task<> guarded(std::function<QCoro::Task<>()> body)
{
    try {
        co_await body();
    } catch (...) {
        reportEscapedError(QStringLiteral("Error escaped a main-thread task"), std::current_exception());
    }
}

} // namespace

void runOnMain(std::function<void()> body)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !body)
        return;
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

void asyncOnMainActor(std::function<QCoro::Task<>()> body)
{
    if (!body)
        return;
    runOnMain([body = std::move(body)]() mutable {
        // The task runs on by itself once this handle is gone.
        guarded(std::move(body));
    });
}

void setEscapedErrorReporter(EscapedErrorReporter reporter)
{
    std::lock_guard guard(reporterMutex);
    reporterSlot() = std::move(reporter);
}

void reportEscapedError(const QString &message, std::exception_ptr error) noexcept
{
    EscapedErrorReporter reporter;
    {
        std::lock_guard guard(reporterMutex);
        reporter = reporterSlot();
    }
    try {
        if (reporter) {
            reporter(message, error);
            return;
        }
    } catch (...) { }
    qCWarning(lcCore).noquote() << message + QStringLiteral(": ") + describe(error);
}

} // namespace mivora
