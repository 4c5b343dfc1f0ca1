import QtQuick
import MivoraChat

// A title beside its symbol (or an image of the caller's in its place), the
// symbol leading.
//     SymbolLabel { text: "Add"; symbol: "plus" }
//     SymbolLabel { text: "Share"; image: "qrc:/app/share.svg" }
Row {
    id: root

    property string text
    property string symbol
    // An image drawn in place of the symbol, as tall as the symbol would be;
    // an http(s) one is fetched by the library, within its limits (WebImages).
    property url image
    readonly property bool hasImage: root.image.toString().length > 0
    readonly property real iconSize: root.font.pixelSize > 0 ? root.font.pixelSize : root.size
    // The label colour of the colour scheme unless given.
    property color color: SystemPalette_.primary(root.Environment.colorScheme)
    property real size: 17
    // The title's font; its pixel size, when set, also sizes the symbol.
    property font font: Qt.font({ pixelSize: root.size })

    spacing: Math.round(root.size / 3)

    SymbolImage {
        anchors.verticalCenter: parent.verticalCenter
        visible: !root.hasImage
        name: root.symbol
        color: root.color
        size: root.iconSize
    }
    Image {
        objectName: "labelImage"
        anchors.verticalCenter: parent.verticalCenter
        visible: root.hasImage
        source: WebImages.source(root.image)
        height: root.iconSize
        sourceSize.height: root.iconSize
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        textFormat: Text.PlainText
        color: root.color
        font: root.font
    }
}
