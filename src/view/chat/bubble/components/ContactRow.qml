import QtQuick
import MivoraChat

// One contact entry: a card on the last-of-group background with the name, the
// number in the phone mask with "Позвонить", and a phone symbol. A tap hands
// "tel://" and the number to Environment.openUrl. Nothing without a number.
//     ContactRow { attachment: slot.attachment; rowState: root.rowState }
Item {
    id: root

    property attachmentRef attachment
    property AttachmentRowState rowState
    readonly property int direction: root.rowState ? root.rowState.direction : ChatBubbleShape.Direction.inbound
    readonly property alias logic: logic
    readonly property alias background: background
    readonly property var colors: ChatThemeProvider.theme.messageColors
    readonly property color primary: ChatThemeProvider.theme.generalColors.primaryColor
    // The primary colour; the text's on a fill of that same colour (a host's theme).
    readonly property color accent: ChatThemeProvider.accentOn(root.primary, background.fillColor, root.textColor)
    // The caption colour, or the text's softened on a fill of about that colour.
    readonly property color secondary: ChatThemeProvider.accentOn(root.colors.captionText, background.fillColor,
                                                                  Qt.rgba(root.textColor.r, root.textColor.g, root.textColor.b, 0.7))
    readonly property bool isInbound: root.direction === ChatBubbleShape.Direction.inbound
    // The text colour of the card's direction, as the text row's: readable on its fill.
    readonly property color textColor: root.direction === ChatBubbleShape.Direction.outbound
                                       ? root.colors.inboundText : root.colors.outboundText
    readonly property real leadingPadding: root.isInbound ? 12 : 18
    readonly property real trailingPadding: root.isInbound ? 24 : 12
    readonly property real inset: background.horizontalInset

    visible: logic.isShown
    // From the texts' natural widths: the wrapped text's width follows the row's.
    implicitWidth: logic.isShown ? Math.ceil(Math.max(name.implicitWidth, numberText.implicitWidth + minus.width + callText.implicitWidth + 6)) + content.spacing
                                   + phone.width + root.leadingPadding + root.trailingPadding + 2 * root.inset : 0
    implicitHeight: logic.isShown ? Math.ceil(content.implicitHeight) + 12 : 0

    ContactRowModel {
        id: logic
        attachment: root.attachment
    }

    Component.onCompleted: logic.appeared()

    BubbleBackground {
        id: background
        anchors.fill: parent
        visible: logic.isShown
        direction: root.direction
        pre: true
        next: false
        fillColor: root.isInbound ? root.colors.inboundBackground : root.colors.outboundBackground
        strokeColor: root.colors.borderStroke
    }

    Row {
        id: content
        objectName: "content"
        visible: logic.isShown
        x: root.inset + root.leadingPadding
        y: 6
        spacing: 12
        readonly property real available: Math.max(0, root.width - 2 * root.inset - root.leadingPadding
                                                     - root.trailingPadding - phone.width - content.spacing)

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Text {
                id: name
                objectName: "name"
                width: Math.min(Math.ceil(name.implicitWidth), content.available)
                text: logic.name
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Fonts.system(Fonts.TextStyle.headline, Fonts.Design.default_, Fonts.Weight.medium)
                color: root.textColor
            }

            Row {
                id: numberLine
                spacing: 3

                Text {
                    id: numberText
                    objectName: "number"
                    anchors.verticalCenter: parent.verticalCenter
                    text: logic.maskedNumber
                    textFormat: Text.PlainText
                    font: Fonts.system(Fonts.TextStyle.subheadline, Fonts.Design.rounded, Fonts.Weight.light)
                    color: root.secondary
                }
                SymbolImage {
                    id: minus
                    anchors.verticalCenter: parent.verticalCenter
                    name: "minus"
                    size: Fonts.size(Fonts.TextStyle.subheadline)
                    color: root.secondary
                }
                Text {
                    id: callText
                    objectName: "callTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, Math.min(Math.ceil(implicitWidth), content.available - numberText.width - minus.width - 6))
                    elide: Text.ElideRight
                    text: logic.callTitle
                    textFormat: Text.PlainText
                    font: Fonts.system(Fonts.TextStyle.subheadline, Fonts.Design.default_, Fonts.Weight.medium)
                    color: root.accent
                }
            }
        }

        Item {
            id: phone
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: symbol.width + 12
            implicitHeight: symbol.height

            SymbolImage {
                id: symbol
                x: 6
                name: "phone.arrow.up.right"
                size: Fonts.size(Fonts.TextStyle.title2)
                color: root.accent
            }
        }
    }

    MouseArea {
        objectName: "card"
        anchors.fill: parent
        enabled: logic.isShown
        activeFocusOnTab: true
        cursorShape: Qt.PointingHandCursor
        Accessible.role: Accessible.Link
        Accessible.name: logic.name
        onClicked: logic.call(root)

        FocusMark {
            radius: 16
        }
        // Space, Return and Enter call once when let go.
        KeyClick {
            onClicked: logic.call(root)
        }
    }
}
