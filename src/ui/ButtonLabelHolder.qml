import QtQuick

// Shows a button's label as it is: the base of every button style. A style
// puts one inside its decoration, or is this item itself.
Item {
    id: root

    property Item label
    property bool pressed

    implicitWidth: label ? label.implicitWidth : 0
    implicitHeight: label ? label.implicitHeight : 0

    onLabelChanged: {
        if (label) {
            label.parent = root
            label.anchors.centerIn = root
        }
    }
}
