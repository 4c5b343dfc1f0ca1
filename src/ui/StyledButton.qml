import QtQuick
import QtQuick.Templates as T
import MivoraChat

// A button drawn by a button style: `buttonStyle` is a Component whose root
// item has `label` (Item) and `pressed` (bool) and draws the label with its
// decoration (RefreshButtonStyle, ListButtonStyle); none: the bare label.
// Return and Enter work it as Space does: pressed while held, clicked once on
// release, their auto-repeats ignored.
//
//     StyledButton {
//         width: parent.width
//         label: Text { text: "Open" }
//         buttonStyle: Component { ListButtonStyle {} }
//         onClicked: open()
//     }
T.AbstractButton {
    id: root

    // What the button shows; built once by the caller.
    property Item label
    property Component buttonStyle

    padding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    focusPolicy: Qt.TabFocus

    QtObject {
        id: returnKey
        // Return or Enter went down on the button and is still held.
        property bool held: false

        function isOne(event) {
            return event.key === Qt.Key_Return || event.key === Qt.Key_Enter
        }
    }
    Keys.onPressed: event => {
        if (!returnKey.isOne(event))
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            returnKey.held = true
    }
    Keys.onReleased: event => {
        if (!returnKey.isOne(event))
            return
        event.accepted = true
        if (event.isAutoRepeat || !returnKey.held)
            return
        returnKey.held = false
        root.clicked()
    }
    // A key let go elsewhere clicks nothing.
    onActiveFocusChanged: if (!root.activeFocus) returnKey.held = false
    onEnabledChanged: if (!root.enabled) returnKey.held = false

    contentItem: Loader {
        sourceComponent: root.buttonStyle ? root.buttonStyle : bareStyle
        onLoaded: {
            item.label = Qt.binding(() => root.label)
            item.pressed = Qt.binding(() => root.pressed || returnKey.held)
        }
    }

    Component {
        id: bareStyle
        ButtonLabelHolder {}
    }
}
