import QtQuick
import MivoraChat

// A dictionary as rows of key and value, keys in code-point order, "buttons"
// left out; each value is one plain text. Keys are underlined in the theme's
// caption colour at 0.4. Drawn at its natural size and clipped to it. A new
// `object` replaces every row.
//
//     DumpView { object: { "type": "debugMessage", "step": 5 } }
Column {
    id: root

    property alias object: dumpModel.object
    readonly property alias model: dumpModel
    readonly property int scheme: Environment.colorScheme

    spacing: 2
    clip: true

    DumpModel {
        id: dumpModel
    }

    Repeater {
        model: dumpModel

        Row {
            required property string key
            required property string value

            spacing: 8

            Text {
                id: keyText
                objectName: "key"
                anchors.verticalCenter: parent.verticalCenter
                text: key
                textFormat: Text.PlainText
                font: Fonts.system(Fonts.TextStyle.footnote, Fonts.Design.default_, Fonts.Weight.bold)
                color: SystemPalette_.color(SystemPalette_.Role.label, root.scheme)

                Rectangle {
                    objectName: "underline"
                    y: keyText.baselineOffset + 2
                    width: keyText.width
                    height: 1
                    color: ChatThemeProvider.theme.messageColors.captionText
                    opacity: 0.4
                }
            }
            Text {
                objectName: "value"
                anchors.verticalCenter: parent.verticalCenter
                text: value
                textFormat: Text.PlainText
                font: Fonts.system(Fonts.TextStyle.caption2, Fonts.Design.monospaced, Fonts.Weight.regular)
                color: SystemPalette_.color(SystemPalette_.Role.label, root.scheme)
            }
        }
    }
}
