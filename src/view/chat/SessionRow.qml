import QtQuick
import MivoraChat

// One entry of the entry view's session list: a link that pushes `value` (the
// session) when any part of it is tapped. The header takes one line, the time
// of the last message sits at the top-trailing corner in Russian ("вчера"),
// the description takes at most two lines, and the badge shows the session's
// symbol on a circle coloured by its thread.
NBNavigationLink {
    id: row

    property string header
    property string description
    property var time
    property string symbol: "bubble.left.and.bubble.right.fill"
    property string threadId
    // The controller that formats the time (MivoraContentController).
    property var controller
    property color badgeColor: SeedColors.color(row.threadId, row.scheme)
    readonly property int scheme: row.Environment.colorScheme

    implicitHeight: 48 + 12
    padding: 6
    opacity: row.down ? 0.6 : 1

    contentItem: Item {
        implicitHeight: 48

        Rectangle {
            id: badge
            objectName: "badge"
            width: 52
            height: 52
            radius: 26
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            color: row.badgeColor

            SymbolImage {
                anchors.centerIn: parent
                name: row.symbol
                size: 24
                color: "white"
            }
        }

        Text {
            id: timeText
            objectName: "time"
            anchors.right: parent.right
            anchors.top: parent.top
            text: row.controller && row.time ? row.controller.timeText(row.time) : ""
            textFormat: Text.PlainText
            font: Fonts.style(Fonts.TextStyle.caption)
            color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, row.scheme)
        }

        RedactableText {
            id: title
            objectName: "header"
            anchors.left: badge.right
            anchors.leftMargin: 12
            anchors.right: timeText.left
            anchors.rightMargin: 8
            anchors.top: parent.top
            clip: true
            label.text: row.header
            label.textFormat: Text.PlainText
            label.elide: Text.ElideRight
            label.maximumLineCount: 1
            label.font: Fonts.style(Fonts.TextStyle.headline)
            label.color: SystemPalette_.color(SystemPalette_.Role.label, row.scheme)
        }

        RedactableText {
            objectName: "description"
            anchors.left: title.left
            anchors.right: parent.right
            anchors.top: title.bottom
            anchors.topMargin: 2
            height: Math.min(implicitHeight, label.font.pixelSize > 0 ? label.font.pixelSize * 2.6 : 40)
            label.text: row.description
            label.textFormat: Text.PlainText
            label.wrapMode: Text.Wrap
            label.elide: Text.ElideRight
            label.maximumLineCount: 2
            label.font: Fonts.style(Fonts.TextStyle.subheadline)
            label.color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, row.scheme)
        }
    }
}
