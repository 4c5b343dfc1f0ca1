import QtQuick
import MivoraChat

// One entry of the entry view's session list: a link that pushes `value` (the
// session) when any part of it is tapped. The header takes one line, the time
// of the last message sits at the top-trailing corner in Russian ("вчера"),
// the description takes at most two lines, and the badge shows the session's
// symbol, with the sticker shadow, on a circle coloured by its thread. Under
// Environment.redacted the texts show as bars.
NBNavigationLink {
    id: row

    // What the entry view gives the row beside the drawn texts; not drawn:
    // the company's API key, the user, and the session identifier of the
    // session's message (undefined when it has none).
    property string companyId
    property string userId
    property var sessionId
    property string header
    property string description
    property var time
    property string symbol: "bubble.left.and.bubble.right.fill"
    property string threadId
    // The controller that formats the time (MivoraContentController).
    property var controller
    property color badgeColor: SeedColors.color(row.threadId, row.scheme)
    // The time as shown (the skeleton gives its own placeholder).
    property string timeLabel: row.controller && row.time ? row.controller.timeText(row.time) : ""
    readonly property bool redacted: row.Environment.redacted
    readonly property int scheme: row.Environment.colorScheme

    padding: 6
    opacity: row.down ? 0.6 : 1

    contentItem: Item {
        id: content
        // The title and description, centred beside the badge.
        readonly property real textHeight: title.height + descriptionText.anchors.topMargin + descriptionText.height
        // At least the label's 48; taller when the texts need it (a two-line
        // description), so a row never runs into the next one.
        implicitHeight: Math.max(48, badge.height, content.textHeight)

        Rectangle {
            id: badge
            objectName: "badge"
            width: 52
            height: 52
            radius: 26
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            color: row.badgeColor

            // The sticker shadow: the symbol again, offset and unblurred (a blur
            // of radius 0 is a plain copy).
            SymbolImage {
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: ViewShadowStyles.sticker.x
                anchors.verticalCenterOffset: ViewShadowStyles.sticker.y
                name: row.symbol
                size: 24
                color: ViewShadowStyles.sticker.effectiveColor
            }

            SymbolImage {
                objectName: "badgeSymbol"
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
            anchors.top: title.top
            text: row.timeLabel
            textFormat: Text.PlainText
            opacity: row.redacted ? 0 : 1
            font: Fonts.style(Fonts.TextStyle.caption)
            color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, row.scheme)
        }

        Text {
            id: title
            objectName: "header"
            anchors.left: badge.right
            anchors.leftMargin: 12
            anchors.right: timeText.left
            anchors.rightMargin: 8
            anchors.top: parent.top
            anchors.topMargin: Math.max(0, (content.height - content.textHeight) / 2)
            text: row.header
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            opacity: row.redacted ? 0 : 1
            font: Fonts.style(Fonts.TextStyle.headline)
            color: SystemPalette_.color(SystemPalette_.Role.label, row.scheme)
        }

        Text {
            id: descriptionText
            objectName: "description"
            anchors.left: title.left
            anchors.right: parent.right
            anchors.top: title.bottom
            anchors.topMargin: 2
            text: row.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 2
            opacity: row.redacted ? 0 : 1
            font: Fonts.style(Fonts.TextStyle.subheadline)
            color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, row.scheme)
        }

        RedactionBars {
            text: timeText
        }
        RedactionBars {
            text: title
        }
        RedactionBars {
            text: descriptionText
        }
    }

    // Under redaction: one bar per laid-out line over a text, from its content
    // size (line geometry is not read: Qt crashes on it for some layouts).
    component RedactionBars: Column {
        id: bars
        required property Text text
        visible: row.redacted
        x: bars.text.x
        y: bars.text.y
        Repeater {
            model: row.redacted ? Math.max(1, bars.text.lineCount) : 0
            Item {
                width: Math.min(bars.text.contentWidth, bars.text.width)
                height: bars.text.contentHeight / Math.max(1, bars.text.lineCount)
                Rectangle {
                    objectName: "redactedBar"
                    y: parent.height * 0.15
                    width: parent.width
                    height: parent.height * 0.7
                    radius: Math.min(4, height / 2)
                    color: bars.text.color
                    opacity: 0.2
                }
            }
        }
    }
}
