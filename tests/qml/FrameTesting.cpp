// A frame wait for the Qt Quick tests that is safe on every render loop.
// Qt Quick Test's waitForRendering() counts frameSwapped() with a signal spy
// that the threaded loop's render thread writes into directly, also after the
// test thread has destroyed it; here the render thread's signals reach the
// test thread through queued connections to a context object that lives on
// it, which Qt disconnects (and whose pending calls it drops) before the
// context goes.
#include "QmlTesting.h"

#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace {

class FrameTesting : public QObject
{
    Q_OBJECT

public:
    // Asks the window of `item` for a frame and waits until a frame that was
    // synchronised after the call is on screen (the scene as it is now);
    // false when none came within `timeout` ms.
    Q_INVOKABLE bool waitForFrame(QQuickItem *item, int timeout = 5000) const
    {
        QQuickWindow *window = item ? item->window() : nullptr;
        if (!window)
            return false;
        QObject context;
        QEventLoop loop;
        bool synchronised = false;
        bool shown = false;
        connect(
            window, &QQuickWindow::afterSynchronizing, &context, [&synchronised] { synchronised = true; },
            Qt::QueuedConnection);
        connect(
            window, &QQuickWindow::frameSwapped, &context,
            [&] {
                if (synchronised) {
                    shown = true;
                    loop.quit();
                }
            },
            Qt::QueuedConnection);
        QTimer::singleShot(timeout, &context, [&loop] { loop.quit(); });
        window->update();
        loop.exec();
        return shown;
    }
};

} // namespace

void registerFrameTesting(QObject *owner)
{
    registerOwned<FrameTesting>("FrameTesting", owner);
}

#include "FrameTesting.moc"
