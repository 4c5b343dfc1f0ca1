#pragma once

#include "core/Export.h"

#include <QHash>
#include <QObject>
#include <QPointingDevice>
#include <QtQml/qqmlregistration.h>

class QEventPoint;
class QJSEngine;
class QPointerEvent;
class QQmlComponent;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace mivora {

// Keeps a press on one of the library's popups from everything beneath it.
// A popup registers itself before it first shows (in QML,
// Component.onCompleted: PopupInputGuard.guard(popup), or in onAboutToShow
// where many wait unshown, as a row's menu; registering again does nothing
// more); from then on, a press that lands on it, on
// its dimmed surround, or outside it where the press closes it reaches no
// item and no pointer handler below it: not the window's content, not a
// popup under it, not a host's own items in the same window.
//
// What it mends. Qt Quick offers a press to the pointer handlers of every
// item under the point, also after an item above took it: a handler inside a
// popup that takes the press passively (a TapHandler) keeps the popup itself
// from taking it, and then the tap and point handlers below take it as well;
// drag and pinch handlers below take every press passively and can then
// steal a drag from the popup. So:
// - A sentinel handler under everything else in the popup sees the press
//   when nothing in the popup took it exclusively (learnt from the pointing
//   device's grabChanged()); the popup item then takes it, as it takes a
//   press on the popup's background, and no tap or point handler below wants
//   a press that is taken.
// - Before the press's next event (a move, the release) reaches anything, the
//   passive grabs below the popup (or below a modal popup's surround) that
//   holds the press are dropped.
// - A stylus's press outside the guarded popups is left to Qt as a mouse
//   press (Qt Quick's overlay blocks mouse and touch presses, not tablet ones).
// Nothing else is touched: no enabled flag, no binding, no application-wide
// filter. While one of its popups is shown (or a press that began then is
// down) the guard filters that window's events, passing every event on as
// it came; the cost of an event grows with the grabs of its points, never
// with the window's items.
//
// `target` is one of:
// - a Popup (Qt Quick Templates): a guarded popup is made modal, and one
//   that a press outside closes is made to dim as well (a transparent
//   Overlay.modal keeps the window looking as it was): its dimmer takes that
//   press, which reaches nothing else;
// - one of Qt Quick Dialogs' dialogs (FileDialog, ColorDialog, ...): where Qt
//   Quick draws it itself (as a popup in the window it is shown in) that
//   popup is guarded while it is shown; a native dialog needs nothing;
// - an item that takes the presses on it (a toast's content): presses around
//   it pass as before.
// Registration lasts as long as `target` does. GUI thread only.
class MIVORA_EXPORT PopupInputGuard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static PopupInputGuard *instance();
    static PopupInputGuard *create(QQmlEngine *, QJSEngine *) { return instance(); }

    Q_INVOKABLE void guard(QObject *target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void dialogVisibilityChanged();

private:
    PopupInputGuard() = default;

    struct Layer
    {
        bool popup = false; // else an item
        QQuickWindow *window = nullptr; // where it is shown
        bool shown = false;
        bool hasSentinel = false;
    };
    // A window whose events the guard filters.
    struct Watch
    {
        int shownLayers = 0;
        int shownPopups = 0;
        bool pressed = false;
    };

    void guardItem(QQuickItem *item);
    void guardDialog(QObject *dialog);
    void guardDrawnDialog(QObject *dialog, bool retry);
    void layerVisibilityChanged(QQuickItem *item);
    void watch(QQuickWindow *window, bool popup);
    void unwatch(QQuickWindow *window, bool popup);
    void unwatchIfDone(QQuickWindow *window);
    void addSentinel(QQuickItem *item);
    void connectDevice(const QPointingDevice *device);
    void disconnectDevices();
    void grabChanged(QObject *grabber, QPointingDevice::GrabTransition transition, const QPointerEvent *event,
        const QEventPoint &point);
    void dropGrabsBelow(QPointerEvent *event) const;
    QQuickItem *guardedLayerOf(QQuickItem *item) const;

    QHash<QQuickItem *, Layer> m_layers;
    // The sentinel handler of each layer that has been shown.
    QHash<QObject *, QQuickItem *> m_sentinels;
    QHash<QQuickWindow *, Watch> m_watched;
    QHash<QQmlEngine *, QQmlComponent *> m_sentinelComponents;
    QHash<const QPointingDevice *, QMetaObject::Connection> m_devices;
    bool m_grabbing = false;
};

} // namespace mivora
