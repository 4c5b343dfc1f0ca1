import QtQuick
import QtQuick.Controls
import MivoraChat

// A host's own menu, shown over the library's screens.
Popup {
    id: menu

    signal chosen(string action)

    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Register before it first shows. The guard makes the menu modal and,
    // as a press outside closes it, dimmed: a clear dimmer keeps the look.
    Component.onCompleted: PopupInputGuard.guard(menu)
    Overlay.modal: Item {}

    contentItem: Column {
        Repeater {
            model: ["Copy", "Share"]
            Text {
                required property string modelData
                text: modelData
                padding: 8
                TapHandler {
                    onTapped: menu.chosen(parent.text)
                }
            }
        }
    }
}
