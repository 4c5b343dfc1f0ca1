import QtQuick
import MivoraChat

// One line of plain text in which each U+F8FF draws as the "applelogo" symbol,
// in the text's colour and about its capital height. The character is private
// use: Apple's fonts draw their logo there, no font of ours has it.
//     SymbolText { text: "Open in \uF8FF Maps"; font: item.font }
Item {
    id: root

    property string text
    // The label colour of the colour scheme unless given.
    property color color: SystemPalette_.primary(root.Environment.colorScheme)
    property font font: Qt.font({ pixelSize: 17 })
    // The text as read aloud: the logo by its name.
    readonly property string spokenText: root.pieces.join("Apple")
    readonly property var pieces: root.text.split("\uF8FF")

    implicitWidth: line.implicitWidth
    implicitHeight: metrics.height
    Accessible.role: Accessible.StaticText
    Accessible.name: root.spokenText

    FontMetrics {
        id: metrics
        font: root.font
    }

    Row {
        id: line
        anchors.verticalCenter: parent.verticalCenter

        Repeater {
            model: root.pieces

            Row {
                id: piece
                required property string modelData
                required property int index

                Text {
                    id: words
                    text: piece.modelData
                    textFormat: Text.PlainText
                    font: root.font
                    color: root.color
                }
                SymbolImage {
                    objectName: "logo"
                    visible: piece.index < root.pieces.length - 1
                    // Centred on the capitals (about 1.4 x-heights above the baseline).
                    y: Math.round(words.baselineOffset - 0.7 * metrics.xHeight - height / 2)
                    name: "applelogo"
                    size: Math.round(metrics.ascent)
                    color: root.color
                }
            }
        }
    }
}
