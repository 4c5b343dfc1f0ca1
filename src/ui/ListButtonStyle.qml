import QtQuick
import MivoraChat

// The list button style: the label at the leading edge of the whole width the
// button is given (every part of the row takes taps, the empty part too), drawn
// at `pressedOpacity` while pressed and fully opaque otherwise, without
// animation.
//     buttonStyle: Component { ListButtonStyle {} }      // pressed at 0.5
//     buttonStyle: Component { ListButtonStyle { pressedOpacity: 0.8 } }
Item {
    id: root

    property Item label
    property bool pressed
    property real pressedOpacity: 0.5

    implicitWidth: holder.implicitWidth
    implicitHeight: holder.implicitHeight
    opacity: root.pressed ? root.pressedOpacity : 1

    Item {
        id: holder
        implicitWidth: root.label ? root.label.implicitWidth : 0
        implicitHeight: root.label ? root.label.implicitHeight : 0
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: implicitWidth
        height: implicitHeight
    }

    onLabelChanged: {
        if (root.label)
            root.label.parent = holder
    }
}
