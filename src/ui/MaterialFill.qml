import QtQuick
import MivoraChat

// A translucent material: the part of the screen's backdrop under it, blurred
// by `blurRadius`, under the tint of its blur style in the environment's
// colour scheme, with optional rounded corners. The screen names its backdrop
// with Environment.backdrop (an item that holds no material); without one, or
// with a blur radius of 0, the material is its tint alone.
//     MaterialFill { anchors.fill: parent; material: Ui.Material.bar; radius: 20 }
//     MaterialFill { blurStyle: 18; blurRadius: 10 }   // a platform blur style by raw value
Rectangle {
    id: root

    property int material: Ui.Material.bar
    // A blur style raw value (SystemPalette_.blurStyle); -1: that of `material`.
    property int blurStyle: -1
    property real blurRadius: 20
    readonly property alias sampler: sampler

    color: root.blurStyle >= 0 ? SystemPalette_.blurStyle(root.blurStyle, root.Environment.colorScheme)
                               : SystemPalette_.material(root.material, root.Environment.colorScheme)

    // Below the tint: a child with a negative z draws under its parent.
    BackdropSampler {
        id: sampler
        z: -1
        anchors.fill: parent
        backdrop: root.Environment.backdrop
        blurRadius: root.blurRadius
        radius: root.radius
    }
}
