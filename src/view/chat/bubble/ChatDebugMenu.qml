import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Templates as T
import MivoraChat

// The trailing item of a chat screen's bar: the debug menu behind a "homekit"
// symbol in the theme's primary colour. Its titles go through the host's
// translators. The menu is opaque, its items in the label colour: it lies over
// the chat's bubbles.
//     ChatDebugMenu { controller: toolbar }   // a ChatToolbarController
T.AbstractButton {
    id: root

    property ChatToolbarController controller
    readonly property int scheme: root.Environment.colorScheme
    readonly property alias menu: menu
    readonly property alias items: items

    implicitWidth: 44
    implicitHeight: 44
    opacity: root.down ? 0.6 : 1
    Accessible.name: "Debug menu"
    FocusMark {
        radius: height / 2
    }
    // Space, Return and Enter: down while held, clicked once when let go.
    KeyClick {}
    contentItem: SymbolImage {
        name: "homekit"
        size: 22
        color: ChatThemeProvider.theme.generalColors.primaryColor
    }
    onClicked: menu.open()

    Controls.Popup {
        id: menu
        objectName: "debugMenu"
        // Kept inside the window: moved in from an edge it would cross.
        margins: 8
        x: root.width - width
        y: root.height
        padding: 8
        focus: true
        // Modal, over a clear dimmer: a press outside closes it and reaches
        // nothing else.
        modal: true
        dim: true
        T.Overlay.modal: Item {}
        closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
        Component.onCompleted: PopupInputGuard.guard(menu)
        background: Rectangle {
            objectName: "debugMenuBackground"
            readonly property color tint: SystemPalette_.material(Ui.Material.regular, root.scheme)
            radius: 12
            color: Qt.rgba(tint.r, tint.g, tint.b, 1)
            border.width: 1
            border.color: SystemPalette_.color(SystemPalette_.Role.separator, root.scheme)
        }
        contentItem: Column {
            id: items
            spacing: 4

            Repeater {
                model: [
                    { title: "Return to start state", symbol: "rectangle.3.group", action: "returnToStartState" },
                    { title: "Clear char cache", symbol: "eraser.line.dashed", action: "clearChatCache" },
                    { title: "Clear connection settings", symbol: "network.slash", action: "clearConnectionSettings" },
                    { title: "Clean all", symbol: "arrow.up.trash", action: "cleanAll" }
                ]

                LabelButton {
                    required property var modelData
                    objectName: modelData.action
                    titleKey: modelData.title
                    symbolName: modelData.symbol
                    tint: SystemPalette_.color(SystemPalette_.Role.label, root.scheme)
                    onClicked: {
                        menu.close()
                        if (root.controller)
                            root.controller[modelData.action]()
                    }
                }
            }
        }
    }
}
