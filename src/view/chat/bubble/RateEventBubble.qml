import QtQuick
import MivoraChat

// A rating request on a support-side bubble at the leading edge: a title and five
// stars; a tap on a star sends the score, and the thanks for this request replace
// the stars. Give it the list's width: the bubble keeps 30 px off the trailing
// edge, as a support-side message does, and its texts wrap within that.
//     RateEventBubble { width: list.width; eventId: event.eventId; stateStore: bubbleState }
Item {
    id: root

    property alias eventId: controller.eventId
    property alias agentId: controller.agentId
    property alias dt: controller.dt
    property alias originator: controller.originator
    property alias stateStore: controller.stateStore
    property alias isSubitted: controller.isSubitted
    readonly property alias controller: controller
    readonly property alias stars: stars
    readonly property alias thanks: thanks
    readonly property alias shimmer: shimmer
    readonly property var colors: ChatThemeProvider.theme.messageColors
    readonly property font titleFont: Fonts.system(Fonts.TextStyle.headline, Fonts.Design.default_, Fonts.Weight.semibold)
    readonly property var spring: Animations.spring(0.44, 0.4)

    // Padding 12/20/12/16 inside the bubble, 6 before it and 30 after it at most.
    readonly property real room: root.width > 0 ? Math.max(0, root.width - 6 - 36 - 30) : Infinity
    readonly property real contentWidth: Math.min(Math.max(stars.implicitWidth, thanks.implicitWidth), root.room)
    readonly property real contentHeight: controller.isSubitted ? thanks.implicitHeight : stars.implicitHeight
    implicitWidth: root.contentWidth + 36 + 12
    implicitHeight: root.contentHeight + 24

    // A text's width within `room`: its own on one line, else its widest wrapped line.
    function fitted(text, room) {
        const natural = Math.ceil(text.implicitWidth)
        return natural <= room ? natural : Math.ceil(Fonts.wrappedWidth(text.text, room, text.font, false))
    }

    RateEventController {
        id: controller
    }

    BubbleBackground {
        id: background
        objectName: "rateBackground"
        x: 6
        width: root.contentWidth + 36
        height: root.height
        direction: ChatBubbleShape.Direction.outbound
        fillColor: root.colors.outboundBackground
        strokeColor: root.colors.borderStroke
    }

    Item {
        x: background.x + 20
        y: 12
        width: root.contentWidth
        height: root.contentHeight

        Shimmer {
            id: shimmer
            // Room round the stars for their focus rings: the shimmer draws
            // through a layer, which cuts off what lies outside it.
            readonly property real ringRoom: 8
            anchors.horizontalCenter: parent.horizontalCenter
            y: -shimmer.ringRoom
            active: controller.waiting
            duration: 0.66
            width: stars.implicitWidth + 2 * shimmer.ringRoom
            height: stars.implicitHeight + 2 * shimmer.ringRoom
            opacity: controller.isSubitted ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { CurveAnimation { curve: root.spring } }

            Column {
                id: stars
                objectName: "stars"
                x: shimmer.ringRoom
                y: shimmer.ringRoom
                spacing: 12

                Text {
                    id: rateTitle
                    objectName: "rateTitle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: root.fitted(rateTitle, root.room)
                    text: controller.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font: root.titleFont
                    color: root.colors.outboundText
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8

                    Repeater {
                        model: 5

                        SymbolImage {
                            id: starImage
                            required property int index
                            readonly property int star: index + 1
                            objectName: "star" + star
                            name: controller.rating < star ? "star" : "star.fill"
                            size: Fonts.size(Fonts.TextStyle.headline)
                            color: root.colors.outboundText
                            Accessible.role: Accessible.Button
                            Accessible.name: String(star)
                            activeFocusOnTab: true

                            TapHandler {
                                onTapped: controller.tap(parent.star)
                            }
                            FocusMark {
                                radius: height / 2
                            }
                            // Space, Return and Enter rate once when let go.
                            KeyClick {
                                onClicked: controller.tap(starImage.star)
                            }
                        }
                    }
                }
            }
        }

        Row {
            id: thanks
            objectName: "thanks"
            anchors.centerIn: parent
            spacing: 4
            opacity: controller.isSubitted ? 1 : 0
            scale: controller.isSubitted ? 1 : 0.1
            visible: opacity > 0
            Behavior on opacity { CurveAnimation { curve: root.spring } }
            Behavior on scale { CurveAnimation { curve: root.spring } }

            SymbolImage {
                id: checkmark
                anchors.verticalCenter: parent.verticalCenter
                name: "checkmark.circle"
                size: Math.round(Fonts.size(Fonts.TextStyle.headline) * 1.3)
                color: SystemPalette_.color(SystemPalette_.Role.green, root.Environment.colorScheme)
            }

            Text {
                id: thanksText
                objectName: "thanksText"
                anchors.verticalCenter: parent.verticalCenter
                width: root.fitted(thanksText, Math.max(0, root.room - checkmark.width - thanks.spacing))
                text: controller.thanksText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: root.titleFont
                color: root.colors.outboundText
            }
        }
    }
}
