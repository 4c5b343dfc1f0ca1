#include "core/Futures.h"

#include <QFutureWatcher>
#include <QThread>

namespace mivora::detail {

// A watcher rather than QFuture::then: Qt 6.4 runs a continuation twice when it
// is attached while another thread is finishing the future (once at once, once
// from the finishing thread). A watcher's `finished` comes once, as an event.
void whenFinished(const QFuture<void> &future, QObject *context, std::function<void()> done)
{
    Q_ASSERT(context && context->thread() == QThread::currentThread());
    // Owned by `context`, so it goes with it and nothing is called.
    auto *watcher = new QFutureWatcher<void>(context);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)]() mutable {
            // Off `context` first: `done` may delete it.
            watcher->setParent(nullptr);
            watcher->deleteLater();
            const std::function<void()> run = std::move(done);
            if (!watcher->isCanceled())
                run();
        });
    watcher->setFuture(future);
}

} // namespace mivora::detail
