/*
 * Flashes the screen by laying a coloured item over a window and fading it in and out.
 * AnyFeedback::flash() wraps a Flash, whose coroutine moves to the GUI thread and calls
 * FlashPresenter::present(). That picks a window and creates a FlashLayer, which runs on its own
 * timer and deletes itself. The task completes once the layer exists, and cancelling does not stop
 * the fade.
 */
#include "media/FlashPresenter.h"

#include "core/MainThread.h"
#include "media/Feedback.h"
#include "ui/SystemPalette.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace mivora {

namespace {

constexpr double peakOpacity = 0.85;
// Above the Qt Quick Controls overlay, which shows popups and drawers.
constexpr qreal layerZ = 1e9;

// Fades itself in to the peak and out again on wall-clock time (the window's
// animation driver may run ahead of it), then deletes itself.
class FlashLayer : public QQuickItem
{
public:
    FlashLayer(QQuickItem *parent, const QColor &color, int milliseconds)
        : QQuickItem(parent)
        , m_color(color)
        , m_duration(milliseconds)
    {
        // Without this flag Qt Quick never calls updatePaintNode() and nothing is drawn.
        setFlag(ItemHasContents);
        setObjectName(QString::fromLatin1(FlashPresenter::layerName));
        setZ(layerZ);
        setOpacity(0);
        // Keeps the layer as large as its parent when the window is resized. The connections end
        // with the layer, as `this` is their context.
        const auto fit = [this, parent] { setSize(parent->size()); };
        connect(parent, &QQuickItem::widthChanged, this, fit);
        connect(parent, &QQuickItem::heightChanged, this, fit);
        fit();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(frameInterval);
        connect(&m_timer, &QTimer::timeout, this, &FlashLayer::step);
        m_clock.start();
        m_timer.start();
    }

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override
    {
        auto *node = static_cast<QSGRectangleNode *>(old);
        // The scene graph hands back the node returned last time, so one is created only for the
        // first paint.
        if (!node)
            node = window()->createRectangleNode();
        node->setRect(boundingRect());
        node->setColor(m_color);
        return node;
    }

private:
    static constexpr int frameInterval = 16;

    void step()
    {
        const qint64 elapsed = m_clock.elapsed();
        // Opacity follows elapsed time, so a late tick skips ahead instead of stretching the fade.
        // With 150 ms, the tick at 75 ms has progress 0.5, which the curve maps to 0.5 and gives
        // opacity 0.425. A duration of 0 shows the peak on the first tick and ends on the second.
        const double progress = m_duration > 0 ? std::min(1.0, double(elapsed) / m_duration) : 1.0;
        if (progress < 1) {
            const double shown = m_fadingIn ? progress : 1 - progress;
            setOpacity(peakOpacity * m_curve.valueForProgress(shown));
        } else if (m_fadingIn) {
            // The fade-in is complete: the fade-out starts from here.
            setOpacity(peakOpacity);
            m_fadingIn = false;
            // Restarting the clock gives the fade-out its full length even if this tick came late.
            m_clock.restart();
        } else {
            setOpacity(0);
            m_timer.stop();
            // Deletion is deferred because this runs inside the timeout signal of m_timer, a
            // member of the layer.
            deleteLater();
        }
    }

    QColor m_color;
    int m_duration;
    bool m_fadingIn = true;
    QEasingCurve m_curve {QEasingCurve::InOutQuad};
    QElapsedTimer m_clock;
    QTimer m_timer;
};

class Flash : public Feedback
{
public:
    Flash(QColor color, double duration)
        : m_color(color)
        , m_duration(duration)
    { }
    QCoro::Task<> perform(CancellationToken) const override { return show(m_color, m_duration); }

private:
    static QCoro::Task<> show(QColor color, double duration)
    {
        // The layer and its timer belong to the window's thread.
        co_await ToGuiThread();
        FlashPresenter::present(color, duration);
    }

    QColor m_color;
    double m_duration;
};

} // namespace

const char *const FlashPresenter::layerName = "mivoraFlashLayer";

QQuickWindow *FlashPresenter::targetWindow()
{
    // No flash is shown while the application is in the background.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return nullptr;
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (quick && quick->isVisible())
            return quick;
    }
    return nullptr;
}

QQuickItem *FlashPresenter::present(const QColor &color, double duration)
{
    QQuickWindow *window = targetWindow();
    if (!window)
        return nullptr;
    // NaN, infinite and negative durations become 0. The cut comes before the cast and keeps the
    // result within int: 0.5 s gives 500, and 3e6 s gives 2e9 instead of 3e9.
    const int milliseconds
        = std::isfinite(duration) && duration > 0 ? static_cast<int>(std::min(duration * 1000, 2.0e9)) : 0;
    // The content item owns the layer, so closing the window early also removes it. The returned
    // pointer is valid only until the fade-out ends.
    return new FlashLayer(window->contentItem(), color, milliseconds);
}

AnyFeedback AnyFeedback::flash()
{
    // The accent colour is read when the feedback is made, so a later change of scheme does not
    // alter it.
    return flash(
        SystemPalette::colorOf(SystemPalette::Role::accent, SystemPalette::applicationScheme()), 0.15);
}

AnyFeedback AnyFeedback::flash(const QColor &color, double duration)
{
    return AnyFeedback(Flash(color, duration));
}

} // namespace mivora
