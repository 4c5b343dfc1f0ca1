import QtQuick
import QtQuick.Controls.Basic as Basic
import MivoraChat

// The label of a camera control: its icon alone on a circle of `tint`, `size`
// × `iconWidth` across, the whole casting a shadow of the secondary system fill
// (radius 4, no offset). The title is not drawn: it names the control for
// accessibility and is its help text, shown while the pointer rests on it.
// The shadow is drawn with plain discs whose alphas add up to a Gaussian
// blur's fall-off: a blur effect builds and compiles its shaders when first
// shown, which held the camera screen's first frame.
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

        Repeater {
            model: root.shadowColor.a > 0 ? root.shadowRings(root.shadowColor.a, root.shadowRadius) : []
            Rectangle {
                required property var modelData
                anchors.centerIn: parent
                width: root.diameter + 2 * modelData.offset
                height: width
                radius: width / 2
                color: Qt.rgba(root.shadowColor.r, root.shadowColor.g, root.shadowColor.b, modelData.alpha)
            }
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

    // Discs from `radius` px outside the circle to 1 px inside it, a pixel
    // apart, outermost first: together they cover the band a pixel inside
    // each disc's edge with `peak` × the tail of a Gaussian blur of `radius`
    // at the band's inner side (the deviation a blur of that radius takes,
    // (radius + 1) / 3.3333).
    function shadowRings(peak, radius) {
        const deviation = (radius + 1) / 3.3333
        const erfc = x => {
            // Abramowitz and Stegun 7.1.26.
            const t = 1 / (1 + 0.3275911 * Math.abs(x))
            const tail = t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))))
                         * Math.exp(-x * x)
            return x >= 0 ? tail : 2 - tail
        }
        const rings = []
        let covered = 0
        for (let offset = Math.ceil(radius); offset >= -1; --offset) {
            const wanted = peak * 0.5 * erfc((offset - 1) / (deviation * Math.SQRT2))
            const alpha = Math.max(0, 1 - (1 - wanted) / (1 - covered))
            rings.push({ "offset": offset, "alpha": alpha })
            covered = wanted
        }
        return rings
    }

    Basic.ToolTip {
        id: helpTip
        objectName: "helpTip"
        text: root.title
        visible: root.hovered && root.title !== ""
        delay: 500
    }
}
