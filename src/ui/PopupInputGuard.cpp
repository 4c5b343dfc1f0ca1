#include "ui/PopupInputGuard.h"

#include <QEventPoint>
#include <QInputDevice>
#include <QMetaMethod>
#include <QPointerEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopedValueRollback>

#include <algorithm>

namespace mivora {

namespace {

// Lies under everything else in a layer and fills it; its handler takes a
// press passively (as a TapHandler would) when nothing in the layer took it
// exclusively, which tells the guard that the press went through the layer.
constexpr QByteArrayView sentinelSource = R"(import QtQuick
Item {
    objectName: "popupInputGuardSentinel"
    z: -1e9
    anchors.fill: parent
    PointHandler {
        acceptedButtons: Qt.AllButtons
    }
}
)";

// Popup.CloseOnPressOutside | Popup.CloseOnPressOutsideParent
constexpr int closesOnPressOutside = 0x1 | 0x2;

// The item a grabber belongs to: the item itself, or a pointer handler's item.
QQuickItem *itemOf(QObject *grabber)
{
    if (auto *item = qobject_cast<QQuickItem *>(grabber))
        return item;
    return grabber ? grabber->property("parent").value<QQuickItem *>() : nullptr;
}

// The item a Popup draws itself in (its child object, Qt Quick's popup item).
QQuickItem *popupItemOf(QObject *popup)
{
    const QList<QQuickItem *> items = popup->findChildren<QQuickItem *>(Qt::FindDirectChildrenOnly);
    for (QQuickItem *item : items) {
        if (item->inherits("QQuickPopupItem"))
            return item;
    }
    return nullptr;
}

QQuickItem *overlayOf(QQuickWindow *window)
{
    const QList<QQuickItem *> children = window->contentItem()->childItems();
    for (QQuickItem *child : children) {
        if (child->inherits("QQuickOverlay"))
            return child;
    }
    return nullptr;
}

// Whether the point lies on a popup shown in the window's overlay.
bool onAPopup(QQuickWindow *window, QPointF scenePosition)
{
    QQuickItem *overlay = overlayOf(window);
    const QList<QQuickItem *> children = overlay ? overlay->childItems() : QList<QQuickItem *>();
    return std::any_of(children.cbegin(), children.cend(), [scenePosition](const QQuickItem *child) {
        return child->isVisible() && child->inherits("QQuickPopupItem")
            && child->contains(child->mapFromScene(scenePosition));
    });
}

QQmlEngine *engineOf(QObject *object)
{
    for (; object; object = object->parent()) {
        if (QQmlEngine *engine = qmlEngine(object))
            return engine;
    }
    return nullptr;
}

} // namespace

PopupInputGuard *PopupInputGuard::instance()
{
    // One guard for the process; QML must never delete it.
    static PopupInputGuard *const guard = [] {
        auto *made = new PopupInputGuard;
        QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
        return made;
    }();
    return guard;
}

void PopupInputGuard::guard(QObject *target)
{
    if (!target)
        return;
    if (auto *item = qobject_cast<QQuickItem *>(target)) {
        guardItem(item);
    } else if (target->inherits("QQuickPopup")) {
        // Modal: a press outside it is the popup's, never the items' below.
        // One that a press outside closes dims as well: its dimmer is what
        // keeps that press (without one the press, once it has closed the
        // last popup, goes on to the handlers below).
        target->setProperty("modal", true);
        if (target->property("closePolicy").toInt() & closesOnPressOutside)
            target->setProperty("dim", true);
        if (QQuickItem *item = popupItemOf(target))
            guardItem(item);
    } else if (target->metaObject()->indexOfProperty("parentWindow") >= 0) {
        guardDialog(target);
    }
}

void PopupInputGuard::guardItem(QQuickItem *item)
{
    if (m_layers.contains(item))
        return;
    m_layers.insert(item, Layer {.popup = item->inherits("QQuickPopupItem")});
    connect(item, &QQuickItem::visibleChanged, this, [this, item] { layerVisibilityChanged(item); });
    connect(item, &QQuickItem::windowChanged, this, [this, item] { layerVisibilityChanged(item); });
    connect(item, &QObject::destroyed, this, [this, item] {
        const Layer layer = m_layers.take(item);
        if (layer.shown)
            unwatch(layer.window, layer.popup);
    });
    layerVisibilityChanged(item);
}

void PopupInputGuard::layerVisibilityChanged(QQuickItem *item)
{
    Layer &layer = m_layers[item];
    const bool shown = item->isVisible() && item->window();
    if (shown == layer.shown)
        return;
    layer.shown = shown;
    if (shown) {
        layer.window = item->window();
        watch(layer.window, layer.popup);
        if (!layer.hasSentinel)
            addSentinel(item);
    } else {
        unwatch(layer.window, layer.popup);
    }
}

void PopupInputGuard::watch(QQuickWindow *window, bool popup)
{
    auto watched = m_watched.find(window);
    if (watched == m_watched.end()) {
        watched = m_watched.insert(window, Watch());
        // Installed after the overlay's own filter, this one sees each event first.
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this, window] {
            m_watched.remove(window);
            if (m_watched.isEmpty())
                disconnectDevices();
        });
    }
    ++watched->shownLayers;
    watched->shownPopups += popup ? 1 : 0;
}

void PopupInputGuard::unwatch(QQuickWindow *window, bool popup)
{
    auto watched = m_watched.find(window);
    if (watched != m_watched.end()) {
        --watched->shownLayers;
        watched->shownPopups -= popup ? 1 : 0;
        unwatchIfDone(window);
    }
}

// A window is watched while a guarded layer is shown in it, and until the
// end of a press that began then (a press that closes a popup is followed to
// its release).
void PopupInputGuard::unwatchIfDone(QQuickWindow *window)
{
    auto watched = m_watched.find(window);
    if (watched == m_watched.end() || watched->shownLayers > 0 || watched->pressed)
        return;
    m_watched.erase(watched);
    window->removeEventFilter(this);
    disconnect(window, &QObject::destroyed, this, nullptr);
    if (m_watched.isEmpty())
        disconnectDevices();
}

// With no window watched, no grab concerns the guard.
void PopupInputGuard::disconnectDevices()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_devices))
        disconnect(connection);
    m_devices.clear();
}

bool PopupInputGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (!event->isPointerEvent())
        return false;
    auto *window = static_cast<QQuickWindow *>(watched);
    auto state = m_watched.find(window);
    if (state == m_watched.end())
        return false;
    auto *pointerEvent = static_cast<QPointerEvent *>(event);
    if (event->type() == QEvent::TabletPress && state->shownPopups > 0
        && !onAPopup(window, pointerEvent->point(0).scenePosition())) {
        // Qt Quick's overlay keeps only mouse and touch presses from the items
        // outside a modal popup; a stylus's goes on as the mouse press Qt
        // makes of a tablet press that nothing took.
        event->ignore();
        return true;
    }
    if (pointerEvent->isBeginEvent()) {
        connectDevice(pointerEvent->pointingDevice());
        state->pressed = true;
    }
    dropGrabsBelow(pointerEvent);
    if (pointerEvent->isEndEvent()) {
        state->pressed = false;
        unwatchIfDone(window);
    }
    return false;
}

void PopupInputGuard::addSentinel(QQuickItem *item)
{
    QQmlEngine *engine = engineOf(item);
    if (!engine)
        return;
    QQmlComponent *&component = m_sentinelComponents[engine];
    if (!component) {
        component = new QQmlComponent(engine, engine);
        component->setData(sentinelSource.toByteArray(), QUrl());
        connect(engine, &QObject::destroyed, this, [this, engine] { m_sentinelComponents.remove(engine); });
    }
    auto *sentinel = qobject_cast<QQuickItem *>(component->beginCreate(engine->rootContext()));
    if (!sentinel)
        return;
    QQmlEngine::setObjectOwnership(sentinel, QQmlEngine::CppOwnership);
    sentinel->setParent(item);
    sentinel->setParentItem(item);
    component->completeCreate();
    m_layers[item].hasSentinel = true;
    const QObjectList children = sentinel->children();
    for (QObject *child : children) {
        if (child->inherits("QQuickPointerHandler")) {
            m_sentinels.insert(child, item);
            connect(child, &QObject::destroyed, this, [this, child] { m_sentinels.remove(child); });
        }
    }
}

void PopupInputGuard::guardDialog(QObject *dialog)
{
    static const QMetaMethod shownChanged
        = metaObject()->method(metaObject()->indexOfSlot("dialogVisibilityChanged()"));
    const int signal = dialog->metaObject()->indexOfSignal("visibleChanged()");
    if (signal < 0)
        return;
    connect(dialog, dialog->metaObject()->method(signal), this, shownChanged, Qt::UniqueConnection);
    if (dialog->property("visible").toBool())
        guardDrawnDialog(dialog, true);
}

void PopupInputGuard::dialogVisibilityChanged()
{
    QObject *dialog = sender();
    if (dialog && dialog->property("visible").toBool())
        guardDrawnDialog(dialog, true);
}

// Qt Quick Dialogs draws a dialog that the platform does not offer as a
// popup of its own type (FileDialog's is a QQuickFileDialogImpl) in the
// overlay of the dialog's window; it is not modal there, whatever the
// dialog's modality.
void PopupInputGuard::guardDrawnDialog(QObject *dialog, bool retry)
{
    auto *window = qobject_cast<QQuickWindow *>(dialog->property("parentWindow").value<QWindow *>());
    QQuickItem *overlay = window ? overlayOf(window) : nullptr;
    if (overlay) {
        const QList<QQuickItem *> children = overlay->childItems();
        for (QQuickItem *child : children) {
            QObject *popup = child->parent();
            if (!child->isVisible() || !child->inherits("QQuickPopupItem") || !popup)
                continue;
            for (const QMetaObject *type = dialog->metaObject(); type; type = type->superClass()) {
                if (popup->inherits(QByteArray(type->className()).append("Impl").constData())) {
                    guard(popup);
                    return;
                }
            }
        }
    }
    if (retry) {
        QMetaObject::invokeMethod(
            this,
            [this, dialog = QPointer(dialog)] {
                if (dialog && dialog->property("visible").toBool())
                    guardDrawnDialog(dialog, false);
            },
            Qt::QueuedConnection);
    }
}

void PopupInputGuard::connectDevice(const QPointingDevice *device)
{
    if (!device || m_devices.contains(device))
        return;
    m_devices.insert(
        device, connect(device, &QPointingDevice::grabChanged, this, &PopupInputGuard::grabChanged));
}

QQuickItem *PopupInputGuard::guardedLayerOf(QQuickItem *item) const
{
    for (; item; item = item->parentItem()) {
        if (m_layers.contains(item))
            return item;
    }
    return nullptr;
}

// A press went through a sentinel's layer and nothing there took it: the
// layer takes it. Runs while the press is delivered, as its grabs are made;
// it changes only the exclusive grab (the passive ones are the device's to
// keep in order until the press has been delivered).
void PopupInputGuard::grabChanged(QObject *grabber, QPointingDevice::GrabTransition transition,
    const QPointerEvent *event, const QEventPoint &point)
{
    if (m_grabbing || transition != QPointingDevice::GrabPassive || !event
        || point.state() != QEventPoint::Pressed)
        return;
    QQuickItem *layer = m_sentinels.value(grabber);
    if (!layer || event->exclusiveGrabber(point))
        return;
    const QScopedValueRollback grabbing(m_grabbing, true);
    const_cast<QPointerEvent *>(event)->setExclusiveGrabber(point, layer);
}

// Drops the passive grabs that a press made below the guarded layer that
// holds it, or below the overlay where a modal popup blocked it.
void PopupInputGuard::dropGrabsBelow(QPointerEvent *event) const
{
    for (const QEventPoint &point : event->points()) {
        if (point.state() == QEventPoint::Pressed)
            continue;
        QQuickItem *holder = itemOf(event->exclusiveGrabber(point));
        if (!holder)
            continue;
        QQuickItem *layer = guardedLayerOf(holder);
        if (!layer && !holder->inherits("QQuickOverlay"))
            continue;
        const QList<QPointer<QObject>> grabbers = event->passiveGrabbers(point);
        for (const QPointer<QObject> &grabber : grabbers) {
            QQuickItem *item = itemOf(grabber);
            if (grabber && (!layer || (item != layer && !layer->isAncestorOf(item))))
                event->removePassiveGrabber(point, grabber);
        }
    }
}

} // namespace mivora

#include "moc_PopupInputGuard.cpp"
