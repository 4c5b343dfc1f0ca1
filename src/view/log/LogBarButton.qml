import QtQuick
import MivoraChat

// A toolbar button drawn as one symbol.
Item {
    id: root

    property string symbol
    property string title
    property color color: SystemPalette_.color(SystemPalette_.Role.accent, root.Environment.colorScheme)

    signal clicked

    implicitWidth: root.title !== "" ? titleText.implicitWidth + 12 : 36
    implicitHeight: 36
    opacity: root.enabled ? 1.0 : 0.35

    SymbolImage {
        visible: root.title === ""
        anchors.centerIn: parent
        name: root.symbol
        color: root.color
        size: 22
    }
    Text {
        id: titleText
        visible: root.title !== ""
        anchors.centerIn: parent
        text: root.title
        textFormat: Text.PlainText
        color: root.color
        font: Fonts.style(Fonts.TextStyle.body)
    }
    TapHandler {
        onTapped: root.clicked()
    }
}
