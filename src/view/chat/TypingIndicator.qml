import QtQuick
import MivoraChat

// A capsule reading "<text> typing" and three dots that light up one after
// another, a new cycle every 0.8 s while it is on screen. Clear dots keep
// their place, so the capsule's width stays. Padded 6 on every side.
//     TypingIndicator { text: "Anna" }
Item {
    id: root

    property alias text: controller.text
    // A longer label is shortened in the middle, keeping its end.
    property real maximumWidth: Infinity
    readonly property alias controller: controller
    readonly property alias label: label
    readonly property alias capsule: capsule
    readonly property var colors: ChatThemeProvider.theme.messageColors
    // The text colour inverted, as the capsule draws it.
    readonly property color textColor: controller.inverted(root.colors.outboundText)
    readonly property font textFont: Fonts.style(Fonts.TextStyle.footnote)

    implicitWidth: capsule.width + 12
    implicitHeight: capsule.height + 12

    TextMetrics {
        id: dotMetrics
        font: root.textFont
        text: controller.dot
    }

    // The label, shortened in the middle to the room the dots leave: the text
    // drawn is as wide as the label, so the dots follow it closely.
    TextMetrics {
        id: labelMetrics
        font: root.textFont
        text: controller.label
        elide: Text.ElideMiddle
        elideWidth: Math.max(0, root.maximumWidth - 36 - dotMetrics.advanceWidth * 3)
    }

    TypingIndicatorController {
        id: controller
        running: root.visible
    }

    Item {
        id: capsule
        objectName: "typingCapsule"
        x: 6
        y: 6
        width: Math.ceil(row.implicitWidth) + 24
        height: Math.ceil(row.implicitHeight) + 6

        MaterialBackground {
            blurStyle: 17
            blur: 1
            radius: height / 2
            fill: Qt.rgba(root.colors.buttonColor.r, root.colors.buttonColor.g, root.colors.buttonColor.b, 0.3)
            borderColor: Qt.rgba(root.colors.buttonColor.r, root.colors.buttonColor.g, root.colors.buttonColor.b, 0.66)
            borderWidth: 0.33
            contentColor: root.textColor
        }

        Row {
            id: row
            x: 12
            y: 3
            spacing: 0

            Text {
                id: label
                objectName: "typingLabel"
                anchors.bottom: parent.bottom
                text: labelMetrics.elidedText
                textFormat: Text.PlainText
                font: root.textFont
                color: root.textColor
            }

            Repeater {
                model: 3

                Text {
                    required property int index
                    objectName: "typingDot" + (index + 1)
                    anchors.bottom: parent.bottom
                    text: controller.dot
                    textFormat: Text.PlainText
                    font: root.textFont
                    color: root.textColor
                    opacity: controller.dotsCount > index ? 1 : 0
                    Behavior on opacity { CurveAnimation { curve: Animations.spring(0.2, 1.0) } }
                }
            }
        }
    }
}
