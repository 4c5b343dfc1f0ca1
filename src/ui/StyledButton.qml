import QtQuick
import QtQuick.Templates as T
import MivoraChat

// A button drawn by a button style: `buttonStyle` is a Component whose root
// item has `label` (Item) and `pressed` (bool) and draws the label with its
// decoration (RefreshButtonStyle, ListButtonStyle); none: the bare label.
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
    // Return and Enter press it as Space does.
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    contentItem: Loader {
        sourceComponent: root.buttonStyle ? root.buttonStyle : bareStyle
        onLoaded: {
            item.label = Qt.binding(() => root.label)
            item.pressed = Qt.binding(() => root.pressed)
        }
    }

    Component {
        id: bareStyle
        ButtonLabelHolder {}
    }
}
