import QtQuick
import QtQuick.Templates as T
import MivoraChat

// A button drawn by a button style: `buttonStyle` is a Component whose root
// item has `label` (Item) and `pressed` (bool) and draws the label with its
// decoration (RefreshButtonStyle, ListButtonStyle); none: the bare label,
// dimmed while pressed as a LabelButton is.
// Space, Return and Enter: pressed while held, clicked once when let go,
// their auto-repeats ignored (KeyClick).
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
    // The corner radius of what the style draws, for the keyboard focus ring.
    property real focusRadius: 8

    padding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    focusPolicy: Qt.TabFocus

    KeyClick {}

    FocusMark {
        radius: root.focusRadius
    }

    contentItem: Loader {
        sourceComponent: root.buttonStyle ? root.buttonStyle : bareStyle
        onLoaded: {
            item.label = Qt.binding(() => root.label)
            item.pressed = Qt.binding(() => root.down)
        }
    }

    Component {
        id: bareStyle
        ButtonLabelHolder {
            opacity: pressed ? 0.6 : 1
        }
    }
}
