import QtQuick
import MivoraChat

Item {
    width: 200
    height: 50

    property string glyph: SymbolGlyphs.glyph("doc.fill")

    SymbolLabel {
        objectName: "label"
        text: "Document"
        symbol: "doc.fill"
    }
}
