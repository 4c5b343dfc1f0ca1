import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Templates as T
import MivoraChat

// A context menu with a preview for the item it is placed in, opened by a
// right click or a press and hold. The preview and the items are built only
// while the menu is open. Below platform level 16 there is no menu.
//
//     SomeView { ContextMenu { menuItems: Component { ... }; preview: Component { ... } } }
Item {
    id: root

    property Component menuItems
    property Component preview
    readonly property alias menu: menu

    anchors.fill: parent

    function open(x, y) {
        if (!LogViews.contextMenusAvailable())
            return
        menu.x = x
        menu.y = y
        menu.open()
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => root.open(eventPoint.position.x, eventPoint.position.y)
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onLongPressed: root.open(point.position.x, point.position.y)
    }

    Controls.Popup {
        id: menu
        objectName: "contextMenu"
        // Kept inside the window: moved in from an edge it would cross.
        margins: 8
        padding: 8
        focus: true
        // Modal, over a clear dimmer: a press outside closes it and reaches
        // nothing else.
        modal: true
        dim: true
        T.Overlay.modal: Item {}
        closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
        // Registered as it first shows: one of these waits in every row.
        onAboutToShow: PopupInputGuard.guard(menu)
        background: MaterialFill {
            radius: 12
            material: Ui.Material.regular
        }
        contentItem: Column {
            spacing: 8
            Loader {
                objectName: "preview"
                active: menu.visible
                sourceComponent: root.preview
            }
            Loader {
                objectName: "menuItems"
                active: menu.visible
                sourceComponent: root.menuItems
            }
        }
    }
}
