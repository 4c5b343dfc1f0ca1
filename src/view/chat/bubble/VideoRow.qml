import QtQuick
import QtQuick.Window
import QtQuick.Templates as T
import QtMultimedia
import MivoraChat

// A video attachment: a card ("movieclapper.fill", the name cut in the middle, the
// size in MB) in the tailed bubble, insets 12 above and below, 12 leading and 18
// trailing when inbound, mirrored otherwise. It is a button: dimmed while pressed,
// pressed by Space, Return or Enter too. A tap plays it in a popover of the
// window's width − 32 by half its height, from 0 each time it shows (paused and
// rewound when it hides); a message in the error state gets no player, and the
// popover shows nothing once its message has failed. A press and hold offers
// "Full Screen" (the symbol alone), which hands a local thumbnail to quick look.
//     VideoRow { attachment: slot.attachment; rowState: root.rowState }
Item {
    id: root

    property attachmentRef attachment
    property AttachmentRowState rowState
    readonly property int direction: root.rowState ? root.rowState.direction : ChatBubbleShape.Direction.inbound
    readonly property bool isInbound: root.direction === ChatBubbleShape.Direction.inbound
    readonly property alias entry: entry
    readonly property alias popover: popover
    readonly property alias contextMenu: contextMenu
    readonly property var colors: ChatThemeProvider.theme.messageColors
    readonly property color foreground: root.direction === ChatBubbleShape.Direction.outbound
                                        ? root.colors.inboundText : root.colors.outboundText
    readonly property real leadingInset: root.isInbound ? 12 : 18
    readonly property real trailingInset: root.isInbound ? 18 : 12

    implicitHeight: card.implicitHeight + 24
    opacity: tap.pressed || keys.held ? 0.6 : 1
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: entry.title
    Accessible.onPressAction: entry.playVideo()
    // Space, Return and Enter: pressed while held, once on release.
    KeyClick {
        id: keys
        onClicked: entry.playVideo()
    }
    FocusMark {
        inside: true
        radius: 12
    }

    AttachmentEntry {
        id: entry
        rowState: root.rowState
        attachment: root.attachment
    }

    BubbleBackground {
        anchors.fill: parent
        direction: root.direction
        fillColor: root.isInbound ? root.colors.inboundBackground : root.colors.outboundBackground
        strokeColor: root.colors.borderStroke
    }

    Row {
        id: card
        objectName: "videoCard"
        x: root.leadingInset
        y: 12
        width: Math.max(0, root.width - root.leadingInset - root.trailingInset)
        spacing: 8

        SymbolImage {
            id: symbol
            objectName: "videoSymbol"
            anchors.verticalCenter: parent.verticalCenter
            name: "movieclapper.fill"
            multicolor: true
            color: root.foreground
            size: Fonts.size(Fonts.TextStyle.title2)
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(texts.implicitWidth, Math.max(0, card.width - symbol.width - card.spacing))
            spacing: 2

            Text {
                id: name
                objectName: "videoName"
                width: parent.width
                text: entry.title
                font: Fonts.system(Fonts.TextStyle.subheadline, Fonts.Design.monospaced, Fonts.Weight.thin)
                color: root.foreground
                elide: Text.ElideMiddle
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                id: size
                objectName: "videoSize"
                text: entry.sizeText
                font: Fonts.systemWeighted(Fonts.TextStyle.caption, Fonts.Weight.medium)
                color: root.foreground
            }
        }
        // The widest line, for the card's natural width.
        TextMetrics {
            id: texts
            readonly property real implicitWidth: Math.max(Math.ceil(texts.advanceWidth), Math.ceil(size.implicitWidth))
            font: name.font
            text: name.text
        }
        readonly property real implicitWidthValue: symbol.width + card.spacing + texts.implicitWidth
    }
    implicitWidth: card.implicitWidthValue + root.leadingInset + root.trailingInset

    TapHandler {
        id: tap
        onTapped: entry.playVideo()
    }

    ContextMenu {
        id: contextMenu
        menuItems: Component {
            // The symbol alone, white with a fine dark shadow; the title names it.
            T.Button {
                id: fullScreen
                objectName: "fullScreen"
                text: StandardButtons.localizedTitle("Full Screen", "")
                Accessible.name: fullScreen.text
                padding: 4
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                opacity: fullScreen.down ? 0.6 : 1
                FocusMark {}
                // Space, Return and Enter: down while held, clicked once when let go.
                KeyClick {}
                onClicked: {
                    entry.showFullScreen()
                    contextMenu.menu.close()
                }
                contentItem: SymbolImage {
                    objectName: "fullScreenSymbol"
                    name: "arrow.down.left.and.arrow.up.right"
                    size: Fonts.size(Fonts.TextStyle.headline)
                    multicolor: true
                    color: "white"
                    layer.enabled: true
                    layer.effect: Shadow {
                        style: ViewShadowStyles.make(Qt.rgba(0, 0, 0, 0.33), 1, 0, 0)
                    }
                }
                background: null
            }
        }
    }

    // Follows the row's player; the user's dismissal clears it.
    FloatingPopover {
        id: popover
        anchors.fill: parent
        onDismissed: {
            if (root.rowState)
                root.rowState.clearPlayer()
        }
        content: Component {
            Item {
                id: view
                property var item
                objectName: "videoPlayerView"
                readonly property real screenWidth: root.Window.width > 0 ? root.Window.width : 390
                readonly property real screenHeight: root.Window.height > 0 ? root.Window.height : 844
                // The message failed: nothing shows, and the player stops as when it hides.
                readonly property bool failed: !!root.rowState && root.rowState.isError
                implicitWidth: Math.max(0, view.screenWidth - 32)
                implicitHeight: view.screenHeight / 2

                VideoOutput {
                    id: output
                    objectName: "videoOutput"
                    anchors.fill: parent
                    visible: !view.failed
                    fillMode: VideoOutput.PreserveAspectCrop
                }
                onFailedChanged: {
                    if (view.failed && view.item) {
                        view.item.pause()
                        view.item.seek(0)
                    }
                }
                // Given once the view is made: starts from 0.
                onItemChanged: {
                    if (!view.item || view.failed)
                        return
                    view.item.videoOutput = output
                    view.item.seek(0)
                    view.item.play()
                }
                Component.onDestruction: {
                    if (view.item) {
                        view.item.pause()
                        view.item.seek(0)
                    }
                }
            }
        }
    }
    Connections {
        target: root.rowState
        function onPlayerChanged() {
            popover.item = root.rowState.player
        }
    }

    Component.onCompleted: {
        if (root.rowState && root.rowState.player)
            popover.item = root.rowState.player
        entry.appeared()
    }
}
