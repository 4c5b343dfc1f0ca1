import QtQuick
import QtQuick.Window
import QtQuick.Controls.Basic as Basic
import Qt5Compat.GraphicalEffects
import MivoraChat

// One product entry on the single tailed background: the message's text again
// (inline Markdown), then a block 113 high: the picture (fetched by the
// library's RemoteImage; until it loads a tinted square with a spinner, and
// with a picture symbol in place of the spinner when it cannot be shown: no
// address, an error answer, no connection, a cut body), the name, the price
// as received, a filled "Подробнее" button that opens the product's page through
// Environment.openUrl, and for the user's own messages the time with its mark.
// A name or price longer than the card has room for ends in an ellipsis.
//     ProductRow { attachment: slot.attachment; rowState: root.rowState }
Item {
    id: root

    property attachmentRef attachment
    property AttachmentRowState rowState
    readonly property int direction: root.rowState ? root.rowState.direction : ChatBubbleShape.Direction.inbound
    readonly property alias logic: logic
    readonly property alias background: background
    readonly property alias messageLabel: messageText
    readonly property alias picture: picture
    readonly property var colors: ChatThemeProvider.theme.messageColors
    readonly property color primary: ChatThemeProvider.theme.generalColors.primaryColor
    // The primary colour; the text's on a fill of that same colour (a host's theme).
    readonly property color accent: ChatThemeProvider.accentOn(root.primary, background.fillColor, root.textColor)
    readonly property bool isInbound: root.direction === ChatBubbleShape.Direction.inbound
    // The card's own colour; each text below sets its own.
    readonly property color foreground: root.isInbound ? root.colors.inboundText : root.colors.outboundText
    readonly property color textColor: root.direction === ChatBubbleShape.Direction.outbound
                                       ? root.colors.inboundText : root.colors.outboundText
    readonly property real leadingPadding: root.isInbound ? 12 : 18
    readonly property real trailingPadding: root.isInbound ? 16 : 12
    readonly property real inset: background.horizontalInset
    property chatMessage noMessage

    visible: logic.isShown
    // From the texts' natural widths: the widths drawn follow the row's.
    implicitWidth: logic.isShown ? Math.ceil(Math.max(messageText.implicitWidth, block.naturalWidth))
                                   + root.leadingPadding + root.trailingPadding + 2 * root.inset : 0
    implicitHeight: logic.isShown ? Math.ceil(content.implicitHeight) + 18 : 0

    ProductRowModel {
        id: logic
        attachment: root.attachment
        rowState: root.rowState
    }

    Component.onCompleted: logic.appeared()

    BubbleBackground {
        id: background
        anchors.fill: parent
        visible: logic.isShown
        direction: root.direction
        fillColor: root.isInbound ? root.colors.inboundBackground : root.colors.outboundBackground
        strokeColor: root.colors.borderStroke
    }

    Column {
        id: content
        objectName: "content"
        visible: logic.isShown
        x: root.inset + root.leadingPadding
        y: 8
        spacing: 8
        readonly property real available: Math.max(0, root.width - 2 * root.inset - root.leadingPadding
                                                     - root.trailingPadding)

        Text {
            id: messageText
            objectName: "messageText"
            // An empty text still takes its line (the column passes over an item
            // without width).
            width: Math.max(1, Math.min(Math.ceil(messageText.implicitWidth), content.available))
            text: logic.messageHtml
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font: Fonts.system(Fonts.TextStyle.body, Fonts.Design.default_, Fonts.Weight.regular)
            color: root.textColor
            linkColor: root.accent
            onLinkActivated: link => root.Environment.openUrl(link)
        }

        Row {
            id: block
            objectName: "productBlock"
            height: 113
            spacing: 8
            readonly property real naturalWidth: picture.width + block.spacing + info.naturalWidth
                                                 + (caption.visible ? block.spacing + caption.width : 0)

            Item {
                id: picture
                objectName: "picture"
                readonly property bool loaded: image.status === RemoteImage.Status.Ready
                // No address, or the load ended without a picture.
                readonly property bool failed: image.status === RemoteImage.Status.Error
                                               || image.status === RemoteImage.Status.Null
                anchors.verticalCenter: parent.verticalCenter
                width: 113
                height: 113

                Item {
                    id: clipped
                    anchors.fill: parent
                    anchors.margins: 1
                    layer.enabled: true
                    layer.effect: OpacityMask {
                        maskSource: Rectangle {
                            width: clipped.width
                            height: clipped.height
                            radius: 12
                        }
                    }

                    RemoteImage {
                        id: image
                        objectName: "image"
                        anchors.fill: parent
                        source: logic.imageSource
                        sourceSize: Qt.size(Math.ceil(clipped.width * Screen.devicePixelRatio),
                                            Math.ceil(clipped.height * Screen.devicePixelRatio))
                        visible: picture.loaded
                    }

                    Rectangle {
                        objectName: "placeholder"
                        anchors.fill: parent
                        visible: !picture.loaded
                        radius: 12
                        color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.3 * root.accent.a)

                        Basic.BusyIndicator {
                            objectName: "spinner"
                            anchors.centerIn: parent
                            visible: !picture.failed
                            running: parent.visible && visible
                            palette.dark: root.accent
                        }
                        SymbolImage {
                            objectName: "failedSymbol"
                            anchors.centerIn: parent
                            visible: picture.failed
                            name: "photo.fill"
                            size: 40
                            color: root.accent
                        }
                    }
                }
            }

            Column {
                id: info
                objectName: "info"
                readonly property real naturalWidth: Math.ceil(Math.max(name.implicitWidth, price.implicitWidth,
                                                                        details.implicitWidth))
                // What the picture and the caption leave of the card.
                readonly property real room: Math.max(0, content.available - picture.width - block.spacing
                                                      - (caption.visible ? caption.width + block.spacing : 0))
                width: Math.min(info.naturalWidth, info.room)
                height: parent.height
                spacing: 4

                Text {
                    id: name
                    objectName: "name"
                    width: info.width
                    elide: Text.ElideRight
                    text: logic.name
                    textFormat: Text.PlainText
                    font: Fonts.system(Fonts.TextStyle.headline, Fonts.Design.default_, Fonts.Weight.semibold)
                    color: root.textColor
                }
                Text {
                    id: price
                    objectName: "price"
                    width: info.width
                    elide: Text.ElideRight
                    text: logic.price
                    textFormat: Text.PlainText
                    font: Fonts.system(Fonts.TextStyle.subheadline, Fonts.Design.default_, Fonts.Weight.regular)
                    color: root.textColor
                }
                Item {
                    width: 1
                    height: Math.max(0, info.height - name.height - price.height - details.height - 3 * info.spacing)
                }
                Basic.Button {
                    id: details
                    objectName: "detailsButton"
                    width: Math.min(implicitWidth, info.width)
                    topPadding: 2
                    bottomPadding: 2
                    leftPadding: 10
                    rightPadding: 10
                    Accessible.name: logic.detailsTitle
                    onClicked: logic.openProductPage(root)
                    FocusMark {
                        radius: 12
                    }
                    // Space, Return and Enter: down while held, clicked once when let go.
                    KeyClick {}
                    // Without a shader Qt Quick has no exclusion blend: white on the tint.
                    contentItem: Text {
                        text: logic.detailsTitle
                        textFormat: Text.PlainText
                        font: Fonts.system(Fonts.TextStyle.headline, Fonts.Design.default_, Fonts.Weight.semibold)
                        // On a card of the primary colour the button turns light with primary text.
                        color: Qt.colorEqual(root.accent, root.primary) ? "white" : root.primary
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        objectName: "detailsFill"
                        radius: 12
                        color: root.accent
                        opacity: details.down ? 0.7 : 1
                    }
                }
            }

            Row {
                id: caption
                objectName: "caption"
                anchors.verticalCenter: parent.verticalCenter
                visible: logic.showsCaption
                spacing: 3

                Text {
                    objectName: "time"
                    anchors.bottom: parent.bottom
                    text: logic.time
                    textFormat: Text.PlainText
                    font: Fonts.system(Fonts.TextStyle.caption, Fonts.Design.default_, Fonts.Weight.medium)
                    color: root.accent
                }
                ReadFlag {
                    objectName: "readFlag"
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 2
                    visible: logic.flagStatus !== ""
                    status: logic.flagStatus
                    message: root.rowState ? root.rowState.message : root.noMessage
                    clip: true
                }
            }
        }
    }
}
