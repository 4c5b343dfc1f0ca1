#include "core/Futures.h"

#include "core/LoggingCategories.h"
#include "core/MainThread.h"

#include <QFutureWatcher>
#include <QThread>

namespace mivora::detail {

// A watcher rather than QFuture::then: Qt 6.4 runs a continuation twice when it
// is attached while another thread is finishing the future (once at once, once
// from the finishing thread). A watcher's `finished` comes once, as an event.
void whenFinished(const QFuture<void> &future, QObject *context, std::function<void()> done)
{
    // In every build: a watcher made elsewhere could not be owned by `context`,
    // so `done` would run on the wrong thread, or after `context` has gone.
    if (!context || !isGuiThread() || context->thread() != QThread::currentThread()) {
        qCWarning(lcCore) << "whenReady called off the GUI thread or with a context of another thread;"
                             " nothing will be called";
        return;
    }
    // Owned by `context`, so it goes with it and nothing is called.
    auto *watcher = new QFutureWatcher<void>(context);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)]() mutable {
            // Off `context` first: `done` may delete it.
            watcher->setParent(nullptr);
            watcher->deleteLater();
            const std::function<void()> run = std::move(done);
            if (watcher->isCanceled())
                return;
            try {
                run();
            } catch (...) {
                reportEscapedError(QStringLiteral("Error escaped a continuation"), std::current_exception());
            }
        });
    watcher->setFuture(future);
}

} // namespace mivora::detail
