import QtQuick
import MivoraChat

// The bordered text slider style: the field padded 10 px at the sides and 5 px
// above and below on a rounded (radius 20) bar-material background, with a
// 2 px accent border while a drag adjusts the value. Its width never drops
// below that of the upper bound written in the format, so a slider at its
// ideal size keeps its width as the value changes.
Item {
    id: root

    property TextSliderConfiguration configuration
    readonly property bool bordered: root.configuration && root.configuration.phase === Ui.TextSliderPhase.dragging

    implicitWidth: Math.max(sizing.implicitWidth, field.implicitWidth) + 20
    implicitHeight: Math.max(sizing.implicitHeight, field.implicitHeight) + 10

    MaterialFill {
        anchors.fill: parent
        material: Ui.Material.bar
        radius: 20
    }

    // Reserves the width of the upper bound; never drawn.
    Text {
        id: sizing
        anchors.centerIn: parent
        opacity: 0
        text: root.configuration ? root.configuration.format.format(root.configuration.upperBound) : ""
        textFormat: Text.PlainText
        font: field.font
    }

    TextSliderLabel {
        id: field
        anchors.centerIn: parent
        configuration: root.configuration
    }

    // The stroke is centred on the outline: one pixel of it lies outside.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -1
        radius: 21
        color: "transparent"
        border.width: 2
        border.color: SystemPalette_.color(SystemPalette_.Role.accent, root.Environment.colorScheme)
        opacity: root.bordered ? 1 : 0

        Behavior on opacity {
            CurveAnimation {
                curve: Animations.standard
            }
        }
    }
}
