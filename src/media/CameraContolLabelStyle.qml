import QtQuick
import QtQuick.Controls.Basic as Basic
import MivoraChat

// The label of a camera control: its icon alone on a circle of `tint`, `size`
// × `iconWidth` across, the whole casting a shadow of the secondary system fill
// (radius 4, no offset). The title is not drawn: it names the control for
// accessibility and is its help text, shown while the pointer rests on it.
//     CameraContolLabelStyle {
//         title: "Take Photo"; tint: "#70000000"; size: 18; hovered: button.hovered
//         SymbolImage { anchors.centerIn: parent; name: "circle.inset.filled"; size: 56 }
//     }
Item {
    id: root

    property string title
    property color tint
    property real size
    property real iconWidth: 3.14
    property bool hovered
    property bool pressed
    property color shadowColor: SystemPalette_.color(SystemPalette_.Role.secondaryFill, root.Environment.colorScheme)
    readonly property real shadowRadius: 4
    readonly property real diameter: root.size * root.iconWidth
    // The icon, centred on the circle.
    default property alias icon: circle.data
    readonly property alias helpTip: helpTip

    implicitWidth: root.diameter
    implicitHeight: root.diameter

    Item {
        id: label
        anchors.centerIn: parent
        width: root.diameter
        height: root.diameter
        scale: root.pressed ? 0.92 : 1
        layer.enabled: root.shadowColor.a > 0
        layer.effect: Shadow {
            style: ViewShadowStyles.make(root.shadowColor, root.shadowRadius, 0, 0)
        }

        Rectangle {
            id: circle
            objectName: "controlCircle"
            anchors.fill: parent
            radius: width / 2
            color: root.tint

            // Every change of tint springs.
            Behavior on color {
                ColorAnimation {
                    duration: Animations.spring(0.5, 0.7).duration
                }
            }
        }
    }

    Basic.ToolTip {
        id: helpTip
        objectName: "helpTip"
        text: root.title
        visible: root.hovered && root.title !== ""
        delay: 500
    }
}
