import QtQuick
import MivoraChat

// A bot scenario's debug event as a translucent card: the kind's title with a
// terminal symbol over the dump of the event. Each appearance writes the event's
// full dump to the console.
//     DebugBubble { width: list.width; event: { "type": "debugMessage", "nodeId": "n1" } }
Item {
    id: root

    property alias event: model.event
    readonly property alias model: model
    readonly property alias dumpView: dumpView
    readonly property var colors: ChatThemeProvider.theme.messageColors

    // Card 12 inside the item, content 8 inside the card.
    implicitWidth: Math.max(header.implicitWidth, dumpView.implicitWidth) + 40
    implicitHeight: header.implicitHeight + 8 + dumpView.implicitHeight + 40
    clip: true
    Appear.onAppeared: model.appeared()

    DebugBubbleModel {
        id: model
    }

    Item {
        id: card
        objectName: "debugCard"
        anchors.fill: parent
        anchors.margins: 12

        MaterialBackground {
            blurStyle: 18
            blur: 2
            radius: 24
            fill: Qt.rgba(root.colors.captionText.r, root.colors.captionText.g, root.colors.captionText.b, 0.123)
            borderColor: root.colors.borderStroke
            borderWidth: 0.5
            contentColor: root.colors.captionText
        }

        Column {
            x: 8
            y: 8
            width: card.width - 16
            height: card.height - 16
            spacing: 8
            clip: true

            Row {
                id: header
                spacing: 6

                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "apple.terminal.on.rectangle.fill"
                    size: Fonts.size(Fonts.TextStyle.subheadline)
                    color: root.colors.captionText
                }

                Text {
                    objectName: "debugTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.title
                    textFormat: Text.PlainText
                    font: Fonts.system(Fonts.TextStyle.subheadline, Fonts.Design.default_, Fonts.Weight.regular)
                    color: root.colors.captionText
                }
            }

            DumpView {
                id: dumpView
                object: model.dump
            }
        }
    }
}
