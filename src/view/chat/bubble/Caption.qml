import QtQuick
import MivoraChat

// The one-line strip under a bubble: for the support side the sender and a bullet
// before the time, on the leading side; for the user's own message the time and its
// delivery mark on the trailing side; for a general message the time on the
// trailing side. 14 high, it claims 6 of its parent's height (drawn 4 above and
// below its box). Under Environment.redacted one bar stands for the text.
Item {
    id: root

    property chatMessage message
    property string time
    readonly property alias model: model
    readonly property alias content: content
    readonly property bool redacted: root.Environment.redacted
    readonly property color textColor: ChatThemeProvider.theme.messageColors.captionText
    readonly property font captionFont: Fonts.style(Fonts.TextStyle.caption)

    implicitWidth: content.implicitWidth + 12
    implicitHeight: 6

    CaptionModel {
        id: model
        message: root.message
        time: root.time
    }

    Row {
        id: content
        objectName: "captionContent"
        x: model.alignTrailing ? root.width - 6 - content.width : 6
        y: -4
        height: 14
        spacing: 2
        opacity: root.redacted ? 0 : 1

        Text {
            objectName: "sender"
            anchors.verticalCenter: parent.verticalCenter
            visible: model.hasLabel
            text: model.label
            textFormat: Text.PlainText
            font: root.captionFont
            color: root.textColor
        }
        Text {
            objectName: "bullet"
            anchors.verticalCenter: parent.verticalCenter
            visible: model.showBullet
            text: model.bullet
            textFormat: Text.PlainText
            font: root.captionFont
            color: root.textColor
        }
        Text {
            objectName: "time"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.time !== ""
            text: root.time
            textFormat: Text.PlainText
            font: root.captionFont
            color: root.textColor
        }
        ReadFlag {
            objectName: "readFlag"
            anchors.verticalCenter: parent.verticalCenter
            visible: model.flagStatus !== ""
            status: model.flagStatus
            message: root.message
            clip: true
        }
    }

    Rectangle {
        objectName: "redactedBar"
        visible: root.redacted && content.width > 0
        x: content.x
        y: -4 + 3
        width: content.width
        height: 8
        radius: 4
        color: root.textColor
        opacity: 0.25
    }
}
