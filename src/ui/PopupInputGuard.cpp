#include <QCoreApplication>
#include <QPointer>
#include <QPointerEvent>
#include <QQuickItem>
#include <QQuickWindow>

// Presses on a popup (a sheet, a menu, a dialog, its dimmed surround) or a
// toast stay on it. A modal popup keeps the items below from the press, but Qt Quick still
// offers it to the pointer handlers of every item under the point, which then
// see a tap on release: a tap on a sheet's tile also tapped the picture below.
// While such a press is delivered, the handlers outside the popups' layer (or
// the toast) are switched off.

namespace mivora {

namespace {

// The popups' layer of a window (Qt Quick Templates' overlay), when it shows any.
QQuickItem *shownOverlay(QQuickWindow *window)
{
    const QList<QQuickItem *> children = window->contentItem()->childItems();
    for (QQuickItem *child : children) {
        if (child->inherits("QQuickOverlay"))
            return child->isVisible() ? child : nullptr;
    }
    return nullptr;
}

// Whether the point (in the window) lies on a popup or a popup's dimmer.
bool overAnyPopup(QQuickItem *overlay, const QPointF &scenePoint)
{
    const QList<QQuickItem *> layers = overlay->childItems();
    for (QQuickItem *layer : layers) {
        if (layer->isVisible() && layer->contains(layer->mapFromScene(scenePoint)))
            return true;
    }
    return false;
}

// The topmost item under the point that takes every press over it (it says so
// with a `takesAllPresses: true` property, as a toast does), if any.
QQuickItem *pressTakerAt(QQuickItem *item, const QPointF &scenePoint)
{
    if (!item->isVisible())
        return nullptr;
    const QList<QQuickItem *> children = item->childItems();
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        if (QQuickItem *found = pressTakerAt(*child, scenePoint))
            return found;
    }
    if (item->contains(item->mapFromScene(scenePoint)) && item->property("takesAllPresses").toBool())
        return item;
    return nullptr;
}

void collectHandlersOutside(QQuickItem *item, const QQuickItem *skip, QList<QPointer<QObject>> &handlers)
{
    if (item == skip || !item->isVisible())
        return;
    const QObjectList children = item->children();
    for (QObject *child : children) {
        if (child->inherits("QQuickPointerHandler") && child->property("enabled").toBool())
            handlers.append(child);
    }
    const QList<QQuickItem *> childItems = item->childItems();
    for (QQuickItem *child : childItems)
        collectHandlersOutside(child, skip, handlers);
}

class PopupInputGuard : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_delivering || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::TouchBegin))
            return false;
        auto *window = qobject_cast<QQuickWindow *>(watched);
        if (!window)
            return false;
        auto *pointerEvent = static_cast<QPointerEvent *>(event);
        if (pointerEvent->pointCount() == 0)
            return false;
        const QPointF at = pointerEvent->point(0).scenePosition();
        QQuickItem *overlay = shownOverlay(window);
        QQuickItem *taker = overlay && overAnyPopup(overlay, at) ? overlay : pressTakerAt(window->contentItem(), at);
        if (!taker)
            return false;

        QList<QPointer<QObject>> handlers;
        collectHandlersOutside(window->contentItem(), taker, handlers);
        if (handlers.isEmpty())
            return false;
        for (const QPointer<QObject> &handler : std::as_const(handlers))
            handler->setProperty("enabled", false);
        m_delivering = true;
        QCoreApplication::instance()->notify(window, event);
        m_delivering = false;
        for (const QPointer<QObject> &handler : std::as_const(handlers)) {
            if (handler)
                handler->setProperty("enabled", true);
        }
        return true;
    }

private:
    bool m_delivering = false;
};

void installPopupInputGuard()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new PopupInputGuard(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installPopupInputGuard)

} // namespace mivora
