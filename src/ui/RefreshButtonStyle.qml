import QtQuick
import MivoraChat

// The refresh button style: the label padded 8 px left and right and 6 px
// above and below, on a capsule of the primary colour at 10 % (20 % while
// pressed), the whole scaled to 0.98 while pressed; both changes animated
// with one quick spring.
Item {
    id: root

    property Item label
    property bool pressed

    implicitWidth: holder.implicitWidth + 16
    implicitHeight: holder.implicitHeight + 12
    scale: root.pressed ? 0.98 : 1.0

    Behavior on scale {
        CurveAnimation {
            curve: Animations.spring(0.2, 0.825, 0)
        }
    }

    Rectangle {
        id: capsule
        anchors.fill: parent
        radius: height / 2
        color: SystemPalette_.primary(root.Environment.colorScheme)
        opacity: root.pressed ? 0.2 : 0.1

        Behavior on opacity {
            CurveAnimation {
                curve: Animations.spring(0.2, 0.825, 0)
            }
        }
    }

    ButtonLabelHolder {
        id: holder
        anchors.centerIn: parent
        label: root.label
        pressed: root.pressed
    }
}
