import QtQuick
import MivoraChat

// The row of a message that carries a system event (its `event` a
// SocketChatEvent): a StatusRow for joins, leaves, conversation, analytics,
// read and block notices, the "continue in messenger" button (centred) for
// open-linker, nothing for typing. The first message given stays. Give it the list's width.
//     EventBubble { width: list.width; message: entry }
Item {
    id: root

    // The message (chatMessage) whose event is shown.
    property alias message: rowText.message
    readonly property alias model: rowText
    readonly property Item content: slot.item

    implicitWidth: slot.item ? slot.item.implicitWidth : 0
    implicitHeight: slot.item ? slot.item.implicitHeight : 0

    EventRowText {
        id: rowText
    }

    Component {
        id: statusComponent
        StatusRow {
            width: root.width
            text: rowText.text
            font: rowText.row === EventRowText.Row.joined
                  ? Fonts.system(Fonts.TextStyle.callout, Fonts.Design.default_, Fonts.Weight.medium)
                  : Fonts.system(Fonts.TextStyle.footnote, Fonts.Design.monospaced, Fonts.Weight.medium)
        }
    }

    Component {
        id: buttonComponent
        Item {
            readonly property alias button: button
            width: root.width
            implicitWidth: button.width + 12
            implicitHeight: button.height
            // Centred in the row, as the list's rows centre their content.
            RowButton {
                id: button
                objectName: "openLinkerButton"
                anchors.horizontalCenter: parent.horizontalCenter
                maximumWidth: root.width > 12 ? root.width - 12 : Infinity
                type: rowText.buttonType
                value: rowText.buttonValue
                caption: rowText.buttonCaption
                urlTarget: rowText.buttonTarget
            }
        }
    }

    Loader {
        id: slot
        width: root.width
        sourceComponent: rowText.row === EventRowText.Row.none ? null
                       : rowText.row === EventRowText.Row.openLinker ? buttonComponent : statusComponent
    }
}
