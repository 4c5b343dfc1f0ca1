import QtQuick
import MivoraChat

// A title beside its symbol, the symbol leading.
Row {
    id: root

    property string text
    property string symbol
    // The label colour of the colour scheme unless given.
    property color color: SystemPalette_.primary(root.Environment.colorScheme)
    property real size: 17
    // The title's font; its pixel size, when set, also sizes the symbol.
    property font font: Qt.font({ pixelSize: root.size })

    spacing: Math.round(root.size / 3)

    SymbolImage {
        anchors.verticalCenter: parent.verticalCenter
        name: root.symbol
        color: root.color
        size: root.font.pixelSize > 0 ? root.font.pixelSize : root.size
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        textFormat: Text.PlainText
        color: root.color
        font: root.font
    }
}
