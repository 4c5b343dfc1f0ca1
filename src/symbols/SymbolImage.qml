import QtQuick
import MivoraChat

// Draws a symbol by name (such as "doc.fill") in one colour, `size` pixels
// square. A name without a glyph (or none) draws nothing; it keeps its size.
Item {
    id: root

    property string name
    // The label colour of the colour scheme unless given.
    property color color: SystemPalette_.primary(root.Environment.colorScheme)
    property real size: 17

    // The character drawn, from the icon font.
    readonly property string glyph: SymbolGlyphs.glyph(root.name)

    implicitWidth: root.size
    implicitHeight: root.size

    Text {
        id: glyphText
        anchors.centerIn: parent
        text: root.glyph
        textFormat: Text.PlainText
        color: root.color
        font.family: SymbolGlyphs.fontFamily
        font.pixelSize: root.size
    }
}
