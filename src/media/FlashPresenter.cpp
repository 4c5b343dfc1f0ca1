#include "media/FlashPresenter.h"

#include "media/Feedback.h"
#include "ui/SystemPalette.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRectangleNode>

#include <cmath>

namespace mivora {

namespace {

constexpr double peakOpacity = 0.85;
// Above the Qt Quick Controls overlay, which shows popups and drawers.
constexpr qreal layerZ = 1e9;

class FlashLayer : public QQuickItem
{
public:
    FlashLayer(QQuickItem *parent, const QColor &color)
        : QQuickItem(parent)
        , m_color(color)
    {
        setFlag(ItemHasContents);
        setObjectName(QString::fromLatin1(FlashPresenter::layerName));
        setZ(layerZ);
        setOpacity(0);
        const auto fit = [this, parent] { setSize(parent->size()); };
        connect(parent, &QQuickItem::widthChanged, this, fit);
        connect(parent, &QQuickItem::heightChanged, this, fit);
        fit();
    }

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override
    {
        auto *node = static_cast<QSGRectangleNode *>(old);
        if (!node)
            node = window()->createRectangleNode();
        node->setRect(boundingRect());
        node->setColor(m_color);
        return node;
    }

private:
    QColor m_color;
};

QPropertyAnimation *fade(QQuickItem *layer, double to, int milliseconds)
{
    auto *animation = new QPropertyAnimation(layer, "opacity", layer);
    animation->setEndValue(to);
    animation->setDuration(milliseconds);
    return animation;
}

class Flash : public Feedback
{
public:
    Flash(QColor color, double duration)
        : m_color(color)
        , m_duration(duration)
    { }
    QCoro::Task<> perform(CancellationToken) const override
    {
        FlashPresenter::present(m_color, m_duration);
        co_return;
    }

private:
    QColor m_color;
    double m_duration;
};

} // namespace

const char *const FlashPresenter::layerName = "mivoraFlashLayer";

QQuickWindow *FlashPresenter::targetWindow()
{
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
    auto *layer = new FlashLayer(window->contentItem(), color);
    const int milliseconds
        = std::isfinite(duration) && duration > 0 ? static_cast<int>(std::min(duration * 1000, 2.0e9)) : 0;
    QPropertyAnimation *fadeIn = fade(layer, peakOpacity, milliseconds);
    QObject::connect(fadeIn, &QAbstractAnimation::finished, layer, [layer, milliseconds] {
        QPropertyAnimation *fadeOut = fade(layer, 0, milliseconds);
        QObject::connect(fadeOut, &QAbstractAnimation::finished, layer, &QObject::deleteLater);
        fadeOut->start();
    });
    fadeIn->start();
    return layer;
}

AnyFeedback AnyFeedback::flash()
{
    return flash(
        SystemPalette::colorOf(SystemPalette::Role::accent, SystemPalette::applicationScheme()), 0.15);
}

AnyFeedback AnyFeedback::flash(const QColor &color, double duration)
{
    return AnyFeedback(Flash(color, duration));
}

} // namespace mivora
