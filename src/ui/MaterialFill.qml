import QtQuick
import MivoraChat

// A translucent material background (bar, ultra-thin, ultra-thick, ...) drawn
// as a flat tint of the environment's colour scheme, with optional rounded
// corners. MaterialFill { anchors.fill: parent; material: Ui.Material.bar }
Rectangle {
    id: root

    property int material: Ui.Material.bar

    color: SystemPalette_.material(root.material, root.Environment.colorScheme)
}
