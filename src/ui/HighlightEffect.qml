import QtQuick
import MivoraChat

// A pointer-hover highlight for its parent: a rounded area (radius 13) 20 px
// larger than the parent on every side lights up while the pointer is over it.
// Put it inside the item to highlight: Text { HighlightEffect {} }
Item {
    id: root

    readonly property bool hovered: hover.hovered

    anchors.fill: parent
    anchors.margins: -20
    z: -1

    HoverHandler {
        id: hover
    }

    Rectangle {
        anchors.fill: parent
        radius: 13
        color: SystemPalette_.color(SystemPalette_.Role.fill, root.Environment.colorScheme)
        visible: hover.hovered
    }
}
