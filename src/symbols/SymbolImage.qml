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
    // Centres the glyph's ink, as turned by the item's rotation, not its advance
    // box, on the item (a glyph whose ink lies off its box's centre, such as the
    // paper plane, then sits in the middle of a circle).
    property bool inkCentred: false
    // Draws a symbol of the two-layer table below in two tiers of its colour:
    // the main shape in full, the secondary part (a pin's ground mark) fainter.
    property bool hierarchical: false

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

    // Where a two-layer glyph's secondary part begins, as a fraction of its ink's
    // height from the top; undefined when drawn in one layer.
    readonly property var layerSplit: root.hierarchical ? root.hierarchicalTable[root.name] : undefined
    readonly property var hierarchicalTable: ({
            "mappin.and.ellipse": 0.875
        })
    // The secondary layer's opacity.
    readonly property real secondaryOpacity: 0.5
    // The split's y in the item, from the glyph's ink.
    readonly property real splitY: glyphText.y + glyphText.baselineOffset + ink.tightBoundingRect.y
                                   + ink.tightBoundingRect.height * (root.layerSplit !== undefined ? root.layerSplit : 1)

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

    TextMetrics {
        id: ink
        font: glyphText.font
        text: root.layerSplit !== undefined ? root.glyph : ""
    }

    Text {
        id: glyphText
        anchors.centerIn: root.inkCentred ? undefined : parent
        x: root.width / 2 + origin.x
        y: root.height / 2 + origin.y - glyphText.baselineOffset
        readonly property point origin: root.inkCentred ? SymbolGlyphs.inkCentredOrigin(root.name, root.size, root.rotation)
                                                        : Qt.point(0, 0)
        text: root.glyph
        textFormat: Text.PlainText
        color: root.palette !== undefined ? root.palette.fill : root.color
        font.family: SymbolGlyphs.fontFamily
        font.pixelSize: root.size
        visible: root.layerSplit === undefined
        // Ink-centred, the glyph turns about its baseline origin (where the
        // origin above is measured from); else about its middle.
        transform: Rotation {
            angle: SymbolGlyphs.glyphTurn(root.name)
            origin.x: root.inkCentred ? 0 : glyphText.width / 2
            origin.y: root.inkCentred ? glyphText.baselineOffset : glyphText.height / 2
        }
    }

    // The two layers: the glyph clipped above the split, and again below it.
    Repeater {
        model: root.layerSplit !== undefined ? 2 : 0
        Item {
            required property int index
            objectName: index === 0 ? "primaryLayer" : "secondaryLayer"
            x: -root.width
            y: index === 0 ? -root.height : root.splitY
            width: 3 * root.width
            height: index === 0 ? root.height + root.splitY : 2 * root.height - root.splitY
            clip: true
            opacity: index === 0 ? 1 : root.secondaryOpacity

            Text {
                x: glyphText.x - parent.x
                y: glyphText.y - parent.y
                text: root.glyph
                textFormat: Text.PlainText
                color: root.color
                font: glyphText.font
            }
        }
    }
}
