import QtQuick
import QtQuick.Templates as T
import MivoraChat

// Declares how values of one type are presented for the item it is placed in
// and everything inside it (the presented view included): as a sheet (from
// the bottom, over a dimmed window; Escape or a press outside closes it) or as
// a cover filling the window (closed only by its content, through
// Environment.dismiss()). The destination's root receives the presented value
// as `value`. The nearest declaration for a type wins; see
// PresentationDeclaration.
//
//     Item {
//         PresentationDestination {
//             valueType: "Product"
//             style: Ui.PresentationStyle.sheet
//             ProductView { property var value }
//         }
//         PresentationLink { valueType: "Product"; value: product; text: "Details" }
//     }
PresentationDeclaration {
    id: declaration

    readonly property bool isCover: declaration.style === Ui.PresentationStyle.fullScreenCover
    // The gap above a sheet.
    property real sheetTopGap: 40
    readonly property Item content: popup.shownContent
    readonly property T.Popup popup: T.Popup {
        id: popup

        property Item shownContent
        readonly property Item host: declaration.scope
        readonly property var window: popup.host ? popup.host.Window.window : null
        readonly property real windowWidth: popup.window ? popup.window.width : 0
        readonly property real windowHeight: popup.window ? popup.window.height : 0
        readonly property int scheme: popup.host ? popup.host.Environment.colorScheme : Ui.ColorScheme.light
        property point origin: Qt.point(0, 0)

        parent: popup.host
        x: popup.origin.x
        y: popup.origin.y + (declaration.isCover ? 0 : declaration.sheetTopGap)
        width: popup.windowWidth
        height: popup.windowHeight - (declaration.isCover ? 0 : declaration.sheetTopGap)
        padding: 0
        modal: true
        focus: true
        dim: !declaration.isCover
        closePolicy: declaration.isCover ? T.Popup.NoAutoClose : (T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside)
        Component.onCompleted: PopupInputGuard.guard(popup)

        T.Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.35)
        }

        // Both rise from the bottom of the window and sink back.
        enter: Transition {
            NumberAnimation {
                property: "y"
                from: popup.origin.y + popup.windowHeight
                to: popup.origin.y + (declaration.isCover ? 0 : declaration.sheetTopGap)
                duration: 300
                easing.type: Easing.OutCubic
            }
        }
        exit: Transition {
            NumberAnimation {
                property: "y"
                to: popup.origin.y + popup.windowHeight
                duration: 250
                easing.type: Easing.InCubic
            }
        }

        background: Rectangle {
            // Rounded at the top only: the lower corners lie below the window.
            height: parent.height + radius
            radius: declaration.isCover ? 0 : 10
            // Dark sheets are lifted above the screen they cover.
            color: SystemPalette_.color(popup.scheme === Ui.ColorScheme.dark && !declaration.isCover
                                        ? SystemPalette_.Role.secondaryBackground : SystemPalette_.Role.background,
                                        popup.scheme)
        }

        contentItem: Item {
            id: holder
            // Found by presentations inside this one.
            readonly property T.Popup presentingPopup: popup
        }

        // The popup learns of its window after the host does, and the host may
        // still be moving in (a presented screen rising): it opens once the
        // host has stood still for a tick, where it then is.
        onWindowChanged: {
            if (declaration.openWhenShown && popup.window) {
                settle.last = Qt.point(NaN, NaN)
                settle.start()
            }
        }
        Timer {
            id: settle
            property point last
            interval: 50
            repeat: true
            onTriggered: {
                if (!declaration.openWhenShown || !popup.window || !popup.host) {
                    settle.stop()
                    return
                }
                const at = popup.host.mapToItem(null, 0, 0)
                if (at.x !== settle.last.x || at.y !== settle.last.y || declaration.hostIsMovingIn()) {
                    settle.last = at
                    return
                }
                settle.stop()
                declaration.openWhenShown = false
                if (declaration.isPresented && !popup.visible)
                    popup.open()
            }
        }
        onAboutToShow: popup.origin = popup.host ? popup.host.mapFromItem(null, 0, 0) : Qt.point(0, 0)
        onClosed: {
            declaration.dismiss()
            if (!declaration.isPresented)
                popup.clearContent()
        }

        function clearContent() {
            if (popup.shownContent)
                popup.shownContent.destroy()
            popup.shownContent = null
        }

        function build() {
            popup.clearContent()
            if (!declaration.destination)
                return
            const made = declaration.destination.createObject(holder, { "value": declaration.item })
            if (made)
                made.anchors.fill = holder
            popup.shownContent = made
        }
    }

    contentRoot: holder

    // A popup opens only inside a window: a presentation started before the
    // host is shown (a sheet asked for while its screen is being built) opens
    // when the host gets its window; one whose host is in a presentation still
    // moving in (a sheet over a rising cover) opens once that one is open.
    property bool openWhenShown: false

    function hostIsMovingIn() {
        for (let item = popup.host; item; item = item.parent) {
            const around = item.presentingPopup
            if (around && around !== popup && around.visible && !around.opened)
                return true
        }
        return false
    }

    onPresentationStarted: {
        popup.build()
        if (popup.visible)
            return
        if (popup.window && !declaration.hostIsMovingIn()) {
            popup.open()
            return
        }
        declaration.openWhenShown = true
        if (popup.window) {
            settle.last = Qt.point(NaN, NaN)
            settle.start()
        }
    }
    onItemChanged: {
        if (!declaration.isPresented) {
            declaration.openWhenShown = false
            popup.close()
        } else if (popup.shownContent && popup.shownContent.value !== declaration.item) {
            popup.shownContent.value = declaration.item
        }
    }
}
