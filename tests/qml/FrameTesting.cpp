// A frame wait for the Qt Quick tests that is safe on every render loop.
// Qt Quick Test's waitForRendering() counts frameSwapped() with a signal spy
// that the threaded loop's render thread writes into directly, also after the
// test thread has destroyed it; here the render thread's signals reach the
// test thread through queued connections to a context object that lives on
// it, which Qt disconnects (and whose pending calls it drops) before the
// context goes.
#include "QmlTesting.h"

#include "theme/ChatThemeProvider.h"

#include <QEventLoop>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtMath>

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

    // The contrast of a text with what it is drawn on, from the window's
    // pixels in the text's box: the paper is the colour most of the box
    // shows, the ink the pixel that stands out most from it. 0 when the box
    // is off the window.
    Q_INVOKABLE qreal textContrast(QQuickItem *text) const
    {
        QQuickWindow *window = text ? text->window() : nullptr;
        if (!window)
            return 0;
        const QImage shot = window->grabWindow();
        const qreal ratio = shot.devicePixelRatio();
        const QRectF box = text->mapRectToScene(text->boundingRect());
        const QRect pixels = QRect(QPoint(qCeil(box.left() * ratio), qCeil(box.top() * ratio)),
            QPoint(qFloor(box.right() * ratio) - 1, qFloor(box.bottom() * ratio) - 1))
                                 .intersected(shot.rect());
        if (pixels.isEmpty())
            return 0;
        QHash<QRgb, int> counts;
        QRgb paper = 0;
        int most = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                // Near shades of the paper count as one.
                const QRgb key = shot.pixel(x, y) & 0xfcfcfc;
                if (++counts[key] > most) {
                    most = counts[key];
                    paper = shot.pixel(x, y);
                }
            }
        }
        const mivora::ChatThemeProvider *theme = mivora::ChatThemeProvider::instance();
        qreal best = 1;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                best = std::max(best, theme->contrast(QColor(shot.pixel(x, y)), QColor(paper)));
        return best;
    }
};

} // namespace

void registerFrameTesting(QObject *owner)
{
    registerOwned<FrameTesting>("FrameTesting", owner);
}

#include "FrameTesting.moc"
