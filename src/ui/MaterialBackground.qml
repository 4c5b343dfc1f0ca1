import QtQuick
import Qt5Compat.GraphicalEffects
import MivoraChat

// A layered material behind content, filling the item it is placed in. From
// back to front: a soft border (the shape stroked at half `borderWidth` in
// `borderColor`, blurred by `blur`), the material (the backdrop blurred by
// `blur` under the tint of `blurStyle`, see MaterialFill), `fill`, and a sharp
// border of `borderWidth`; all inset by `borderWidth` and clipped to the
// shape, a rounded rectangle of `radius` over the whole item. Given the colour
// of the text drawn on it (`contentColor`), the material's tint is one that
// text reads on at 4.5:1 (SystemPalette_.legibleBlurStyle).
//
//     Item {
//         MaterialBackground { blur: 10; radius: 12; fill: "#30ffffff"; contentColor: label.color }
//         Text { id: label; ... }
//     }
Item {
    id: root

    // A platform blur style by raw value; 18 is the dark system material.
    property int blurStyle: 18
    property real blur
    property real radius
    property color fill
    property color borderColor: "transparent"
    property real borderWidth: 0
    // The colour of the text on the material; transparent: none given.
    property color contentColor: "transparent"
    readonly property alias material: material

    anchors.fill: parent
    z: -1
    // The inset layers lie inside the shape; the clip keeps the soft border's
    // blur inside the frame.
    clip: root.borderWidth > 0 && root.blur > 0

    Item {
        id: inset
        anchors.fill: parent
        anchors.margins: root.borderWidth

        // Soft border, drawn only when there is one to see.
        Rectangle {
            anchors.fill: parent
            visible: root.borderWidth > 0 && root.borderColor.a > 0
            radius: root.radius
            color: "transparent"
            border.width: root.borderWidth * 0.5
            border.color: root.borderColor
            layer.enabled: visible && root.blur > 0
            layer.effect: FastBlur {
                radius: root.blur
                transparentBorder: true
            }
        }

        MaterialFill {
            id: material
            anchors.fill: parent
            blurStyle: root.blurStyle
            color: SystemPalette_.legibleBlurStyle(root.blurStyle, root.Environment.colorScheme, root.contentColor,
                                                   root.fill)
            blurRadius: root.blur
            radius: root.radius
        }

        Rectangle {
            anchors.fill: parent
            radius: root.radius
            color: root.fill
        }

        Rectangle {
            anchors.fill: parent
            radius: root.radius
            color: "transparent"
            border.width: root.borderWidth
            border.color: root.borderColor
            visible: root.borderWidth > 0
        }
    }
}
