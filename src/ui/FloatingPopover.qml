import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import MivoraChat

// Shows content in a popover under the item it is placed in (the anchor),
// its arrow pointing up at the anchor, or over it, the arrow pointing down,
// when there is more room there; it keeps `margin` inside the window, its
// arrow on the anchor's centre. It stays a popover on any window size.
// Item form: shown while `item` holds a value, the content's root receiving
// it in its `item` property (which it declares). Flag form: shown while
// `isPresented` is true. The popover is presented when the item goes from
// none to a value or to a value of another identity (an object's `id`
// property, else the value itself), closed when it is cleared; any other
// update leaves the shown popover and its content as they are. It comes and
// leaves with the popover spring (scale and opacity); a replacement opens once
// the shown one has left. A press outside the popover or Escape closes it and
// clears `item` (or `isPresented`), then `dismissed` is emitted. Tapping the
// anchor while an item is due but not shown (the anchor was in no window yet)
// presents it.
// The content is shown at its implicit size (else its size; 300 × 400 when it
// has neither).
//
//     Image {
//         FloatingPopover {
//             item: row.player
//             onDismissed: row.player = null
//             content: Component { VideoPlayer { property var item; player: item } }
//         }
//     }
Item {
    id: root

    property var item
    property bool isPresented
    property Component content
    readonly property alias popup: popup
    readonly property bool shown: popup.opened
    readonly property real arrowSize: 10
    // The least distance kept from the window's edges.
    readonly property real margin: 8
    // Where it shows, in the anchor: { x, y, above, arrowX } (arrowX in the popover).
    readonly property var placement: root.place(popup.width, popup.height, root.width, root.height,
                                                root.Window.width, root.Window.height, root.placed)
    // Counts openings: the anchor may have moved since the last one.
    property int placed: 0

    signal dismissed

    // The value presented: the item, else true while the flag is set.
    function due() {
        if (root.item !== undefined && root.item !== null)
            return root.item
        return root.isPresented ? true : null
    }

    function place(width, height, anchorWidth, anchorHeight, windowWidth, windowHeight) {
        const centred = (anchorWidth - width) / 2
        if (!root.Window.window || windowWidth <= 0 || windowHeight <= 0)
            return { x: centred, y: anchorHeight + root.arrowSize, above: false, arrowX: width / 2 }
        const anchor = root.mapToItem(null, 0, 0, anchorWidth, anchorHeight)
        const m = root.margin
        const below = windowHeight - m - (anchor.y + anchorHeight + root.arrowSize)
        const over = anchor.y - root.arrowSize - m
        const above = height > below && over > below
        const clamp = (value, low, high) => Math.max(low, Math.min(value, high))
        // A popover larger than the window keeps its top-left corner in it.
        const x = clamp(anchor.x + centred, m, Math.max(m, windowWidth - m - width))
        const y = clamp(above ? anchor.y - root.arrowSize - height : anchor.y + anchorHeight + root.arrowSize,
                        m, Math.max(m, windowHeight - m - height))
        const arrowRoom = popup.cornerRadius + root.arrowSize
        return {
            x: x - anchor.x,
            y: y - anchor.y,
            above: above,
            arrowX: clamp(anchor.x + anchorWidth / 2 - x, Math.min(arrowRoom, width / 2),
                          Math.max(width - arrowRoom, width / 2))
        }
    }

    function identity(value) {
        if (value !== null && typeof value === "object" && value.id !== undefined)
            return value.id
        return value
    }

    function sync() {
        const value = root.due()
        if (value === null) {
            if (popup.visible)
                popup.closeByCaller()
            root.presentedId = undefined
            return
        }
        if (popup.visible && root.presentedId === root.identity(value))
            return
        root.present(value)
    }

    function present(value) {
        if (!root.Window.window)
            return // Tried again when the anchor gets a window, or on a tap.
        if (popup.visible) {
            // The shown one leaves first: what is due then opens once it has left.
            popup.closeByCaller()
            return
        }
        root.presentedId = root.identity(value)
        root.placed += 1
        loader.shownItem = value
        loader.active = false
        loader.active = true
        popup.open()
    }

    property var presentedId
    readonly property var hostWindow: root.Window.window

    anchors.fill: parent
    onItemChanged: root.sync()
    onIsPresentedChanged: root.sync()
    onHostWindowChanged: root.sync()
    Component.onCompleted: root.sync()

    TapHandler {
        onTapped: {
            const value = root.due()
            if (value !== null && !popup.visible)
                root.present(value)
        }
    }

    T.Popup {
        id: popup

        // Its leaving is under way and accounted for (the caller closed it,
        // or the user's dismissal has cleared what was due).
        property bool leaving: false

        function closeByCaller() {
            popup.leaving = true
            popup.close()
        }

        x: root.placement.x
        y: root.placement.y
        // What the placement cannot keep in (content larger than the window)
        // Qt fits in.
        margins: root.margin
        padding: 0
        // Modal, over a clear dimmer: a press outside closes it and reaches
        // nothing else.
        modal: true
        dim: true
        T.Overlay.modal: Item {}
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
        // The body's corners; the content and its border follow them.
        readonly property real cornerRadius: 13
        Component.onCompleted: PopupInputGuard.guard(popup)
        contentWidth: loader.width
        contentHeight: loader.height
        implicitWidth: popup.contentWidth + popup.leftPadding + popup.rightPadding
        implicitHeight: popup.contentHeight + popup.topPadding + popup.bottomPadding
        // Escape reaches the popover while it is shown.
        focus: true

        // The system's popover: the page background in light, the raised grey
        // in dark, a hairline border and a soft shadow that set it off the page.
        // In dark the shadow does not show on a black page, nor does a dark
        // content's edge: the border is a grey that stands out there.
        background: Item {
            id: card
            readonly property int scheme: root.Environment.colorScheme
            readonly property color fill: SystemPalette_.color(card.scheme === Ui.ColorScheme.dark
                                                                ? SystemPalette_.Role.tertiaryBackground
                                                                : SystemPalette_.Role.background, card.scheme)
            readonly property color border: SystemPalette_.color(card.scheme === Ui.ColorScheme.dark
                                                                  ? SystemPalette_.Role.gray
                                                                  : SystemPalette_.Role.separator, card.scheme)

            // The arrow, pointing at the anchor; its inner half is under the body.
            Rectangle {
                objectName: "popoverArrow"
                width: root.arrowSize * 1.42
                height: width
                rotation: 45
                color: card.fill
                border.width: 1
                border.color: card.border
                x: root.placement.arrowX - width / 2
                y: root.placement.above ? parent.height - height / 2 : -height / 2
            }
            Rectangle {
                anchors.fill: parent
                radius: popup.cornerRadius
                color: card.fill
                border.width: 1
                border.color: card.border
                layer.enabled: true
                layer.effect: Shadow { style: ViewShadowStyles.elevated }
            }
            // Covers the body's border where the arrow meets it.
            Rectangle {
                width: root.arrowSize * 1.42 - 2
                height: 2
                color: card.fill
                x: root.placement.arrowX - width / 2
                y: root.placement.above ? parent.height - height : 0
            }
        }

        contentItem: Item {
            // The content inside the body's rounded corners.
            Item {
                id: rounded
                anchors.fill: parent
                layer.enabled: true
                layer.effect: OpacityMask {
                    maskSource: Rectangle {
                        width: rounded.width
                        height: rounded.height
                        radius: popup.cornerRadius
                    }
                }

                Loader {
                    id: loader
                    property var shownItem
                    active: false
                    sourceComponent: root.content
                    // The loader takes the content's size: its implicit size, else
                    // the size it has, else 300 by 400.
                    onLoaded: {
                        const content = loader.item
                        if (content.implicitWidth <= 0 && content.width <= 0)
                            content.width = 300
                        if (content.implicitHeight <= 0 && content.height <= 0)
                            content.height = 400
                        if ("item" in content)
                            content.item = loader.shownItem
                    }
                }
            }
            // The border over the content's edge, which would hide it.
            Rectangle {
                objectName: "popoverEdge"
                anchors.fill: parent
                color: "transparent"
                radius: popup.cornerRadius
                border.width: 1
                border.color: card.border
            }
        }

        enter: Transition {
            CurveAnimation {
                property: "scale"
                from: 0.9
                to: 1
                curve: Animations.spring(0.5, 0.7)
            }
            NumberAnimation {
                property: "opacity"
                from: 0
                to: 1
                duration: 150
            }
        }
        // From wherever the entry had got to.
        exit: Transition {
            CurveAnimation {
                property: "scale"
                to: 0.9
                curve: Animations.spring(0.5, 0.7)
            }
            CurveAnimation {
                property: "opacity"
                to: 0
                curve: Animations.spring(0.5, 0.7)
            }
        }

        onAboutToHide: {
            if (popup.leaving)
                return
            // Closed by the user: nothing is due any more.
            popup.leaving = true
            root.presentedId = undefined
            root.item = null
            root.isPresented = false
            root.dismissed()
        }

        onClosed: {
            loader.active = false
            popup.leaving = false
            // A replacement set while it left opens now.
            const value = root.due()
            if (value !== null)
                root.present(value)
        }
    }
}
