import QtQuick
import MivoraChat

// The text of a day chip or a status capsule, shown verbatim, with a faint
// shadow of the secondary colour at 0.3 (radius 0.3, no offset) under its
// letters: a copy of the text behind it (a blur that fine is a copy).
//     CapsuleText { text: "3 марта 2026 г."; color: "white" }
Text {
    id: root

    readonly property alias shadow: shadow
    readonly property color secondary: SystemPalette_.secondary(root.Environment.colorScheme)

    textFormat: Text.PlainText

    Text {
        id: shadow
        objectName: "textShadow"
        z: -1
        width: root.width
        height: root.height
        text: root.text
        textFormat: root.textFormat
        font: root.font
        wrapMode: root.wrapMode
        horizontalAlignment: root.horizontalAlignment
        verticalAlignment: root.verticalAlignment
        color: Qt.rgba(root.secondary.r, root.secondary.g, root.secondary.b, root.secondary.a * 0.3)
    }
}
