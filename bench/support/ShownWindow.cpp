#include "support/ShownWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>

namespace mivora::bench {

bool waitForFrame(QQuickWindow &window, const std::function<bool()> &ready, int timeoutMs)
{
    bool swapped = false;
    const QMetaObject::Connection connection
        = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&swapped] { swapped = true; });
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    while (!done && clock.elapsed() < timeoutMs) {
        window.update();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (std::exchange(swapped, false))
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
