/*
 * Drives a window from the GUI thread by alternating redraw requests with event processing until a
 * swapped frame meets the caller's condition or time runs out.
 */
#include "support/ShownWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>

#include <atomic>
#include <memory>

namespace mivora::bench {

bool waitForFrame(QQuickWindow &window, const std::function<bool()> &ready, int timeoutMs)
{
    // Swaps may be reported on the render thread, also after this returns: the
    // flag is shared.
    const auto swapped = std::make_shared<std::atomic<bool>>(false);
    const QMetaObject::Connection connection = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [swapped] { *swapped = true; }, Qt::DirectConnection);
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    while (!done && clock.elapsed() < timeoutMs) {
        // Asked for on every turn: an unchanged scene would swap no further frame, and ready()
        // would not be tried again.
        window.update();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // Clearing the flag ties each ready() call to a new swap.
        if (swapped->exchange(false))
            done = !ready || ready();
    }
    QObject::disconnect(connection);
    return done;
}

bool showWindow(QQuickWindow &window, QSize size, int timeoutMs)
{
    window.resize(size);
    window.show();
    return waitForFrame(window, {}, timeoutMs);
}

} // namespace mivora::bench
