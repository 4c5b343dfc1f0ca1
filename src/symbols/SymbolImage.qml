import QtQuick
import MivoraChat

// Draws a symbol by name (such as "doc.fill") in one colour, `size` pixels
// square. A name without a glyph (or none) draws nothing; it keeps its size.
// With `multicolor`, a symbol of the small table below takes its own colours
// (a filled badge with a light mark); others keep `color`.
Item {
    id: root

    property string name
    // The label colour of the colour scheme unless given.
    property color color: SystemPalette_.primary(root.Environment.colorScheme)
    property real size: 17
    property bool multicolor: false

    // The character drawn, from the icon font.
    readonly property string glyph: SymbolGlyphs.glyph(root.name)
    // The multicolour look of a name: the badge's colour and the mark's.
    readonly property var palette: root.multicolor ? root.multicolorTable[root.name] : undefined
    readonly property var multicolorTable: ({
            "exclamationmark.circle.fill": { "fill": "#FF3B30", "mark": "#FFFFFF" },
            "exclamationmark.triangle.fill": { "fill": "#FFCC00", "mark": "#000000" },
            "checkmark.circle.fill": { "fill": "#34C759", "mark": "#FFFFFF" },
            "xmark.circle.fill": { "fill": "#8E8E93", "mark": "#FFFFFF" },
            "paperplane.circle.fill": { "fill": "#007AFF", "mark": "#FFFFFF" },
            "arrow.down.circle.fill": { "fill": "#007AFF", "mark": "#FFFFFF" }
        })

    implicitWidth: root.size
    implicitHeight: root.size

    // The mark shows through the glyph's cut-out.
    Rectangle {
        objectName: "multicolorMark"
        visible: root.palette !== undefined
        anchors.centerIn: parent
        width: root.size * 0.55
        height: width
        radius: width / 2
        color: root.palette !== undefined ? root.palette.mark : "transparent"
    }

    Text {
        id: glyphText
        anchors.centerIn: parent
        text: root.glyph
        textFormat: Text.PlainText
        color: root.palette !== undefined ? root.palette.fill : root.color
        font.family: SymbolGlyphs.fontFamily
        font.pixelSize: root.size
    }
}
