#include "core/MainThread.h"

#include "core/LoggingCategories.h"

#include <QCoreApplication>

namespace mivora {

namespace {

QCoro::Task<> guarded(std::function<QCoro::Task<>()> body)
{
    try {
        co_await body();
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "Error escaped a main-thread task:" << e.what();
    } catch (...) {
        qCWarning(lcCore) << "Error escaped a main-thread task";
    }
}

} // namespace

void runOnMain(std::function<void()> body)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !body)
        return;
    QMetaObject::invokeMethod(app, std::move(body), Qt::QueuedConnection);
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

} // namespace mivora
