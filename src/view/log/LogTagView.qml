import QtQuick
import MivoraChat

// One tag chip of the filter sheet: the tag text leading, "checkmark" (chosen)
// or "plus" trailing, white on blue or grey. A tap emits `toggled`.
Rectangle {
    id: root

    property string name
    property bool selected: false
    readonly property string symbol: root.selected ? "checkmark" : "plus"

    signal toggled

    implicitHeight: Math.max(label.implicitHeight, mark.height) + 10
    radius: 8
    color: SystemPalette_.color(root.selected ? SystemPalette_.Role.accent : SystemPalette_.Role.gray,
                                root.Environment.colorScheme)

    Text {
        id: label
        x: 15
        width: root.width - 30 - 22
        anchors.verticalCenter: parent.verticalCenter
        text: root.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: SystemPalette_.color(SystemPalette_.Role.white, root.Environment.colorScheme)
        font: Fonts.style(Fonts.TextStyle.body)
    }

    SymbolImage {
        id: mark
        objectName: "mark"
        anchors.right: parent.right
        anchors.rightMargin: 15
        anchors.verticalCenter: parent.verticalCenter
        name: root.symbol
        color: SystemPalette_.color(SystemPalette_.Role.white, root.Environment.colorScheme)
        size: Fonts.size(Fonts.TextStyle.body)
    }

    TapHandler {
        onTapped: root.toggled()
    }
}
