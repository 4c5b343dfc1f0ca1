import QtQuick
import MivoraChat

// A level symbol followed, on the same first line, by a separator and the
// message as plain text, wrapped without a line limit.
Text {
    id: root

    property string symbol
    property color symbolColor: root.color
    property string separator
    property string message
    readonly property real indent: glyph.width

    text: root.separator + root.message
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignLeft

    onLineLaidOut: line => {
        if (line.number === 0) {
            line.x += root.indent
            line.width -= root.indent
        }
    }

    SymbolImage {
        id: glyph
        name: root.symbol
        color: root.symbolColor
        size: Math.round(root.font.pixelSize * 1.3)
        y: Math.max(0, (root.font.pixelSize * 1.2 - height) / 2)
    }
}
