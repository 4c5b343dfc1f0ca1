import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import MivoraChat

// An image attachment: the picture of its local copy in the tailed bubble (fill,
// cropped), at least 111 square, at most half the window's width and a third of its
// height, outlined 0.66; until the copy is there and decoded, a 150 square of the
// tiled "Pattern", shimmering, with a spinner; when no copy can be made or it is no
// picture, the pattern still, with a picture symbol. The picture is decoded on a worker
// at its drawn size. It is a button: dimmed while pressed, a tap (or Space,
// Return or Enter) hands the file to quick look.
//     ImageRow { attachment: slot.attachment; rowState: root.rowState }
Item {
    id: root

    property attachmentRef attachment
    property AttachmentRowState rowState
    readonly property int direction: root.rowState ? root.rowState.direction : ChatBubbleShape.Direction.inbound
    readonly property alias entry: entry
    readonly property bool loaded: entry.hasPicture && entry.pictureSize.width > 0
    readonly property bool failed: !root.loaded && entry.pictureFailed
    readonly property var colors: ChatThemeProvider.theme.messageColors
    // The window stands for the screen.
    readonly property real maxWidth: Math.max(111, (root.Window.width > 0 ? root.Window.width : 390) / 2)
    readonly property real maxHeight: Math.max(111, (root.Window.height > 0 ? root.Window.height : 844) / 3)
    readonly property size frame: entry.pictureSize.width > 0
        ? Qt.size(Math.min(Math.max(entry.pictureSize.width, 111), root.maxWidth),
                  Math.min(Math.max(entry.pictureSize.height, 111), root.maxHeight))
        : Qt.size(150, 150)

    signal tapped

    implicitWidth: root.loaded ? root.frame.width : 150
    implicitHeight: root.loaded ? root.frame.height : 150
    opacity: tap.pressed || keys.held ? 0.6 : 1
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: entry.title
    Accessible.onPressAction: root.press()
    // Space, Return and Enter: pressed while held, once on release.
    KeyClick {
        id: keys
        onClicked: root.press()
    }
    // Within the bubble, which clips the picture to its shape.
    FocusMark {
        inside: true
        radius: 12
    }

    function press() {
        root.tapped()
        entry.openPreview()
    }

    AttachmentEntry {
        id: entry
        rowState: root.rowState
        attachment: root.attachment
    }

    // Asks for the picture at the frame it will fill, in device pixels, once the
    // row is in a window (before, the frame is not the one it will have).
    readonly property bool inWindow: !!root.Window.window
    function decodeForFrame() {
        if (entry.pictureSize.width <= 0 || !root.inWindow)
            return
        const ratio = root.Screen.devicePixelRatio > 0 ? root.Screen.devicePixelRatio : 1
        entry.decode(Qt.size(Math.ceil(root.frame.width * ratio), Math.ceil(root.frame.height * ratio)))
    }
    Connections {
        target: entry
        function onPictureSizeChanged() { root.decodeForFrame() }
    }
    onInWindowChanged: root.decodeForFrame()
    onFrameChanged: root.decodeForFrame()

    BubbleBackground {
        id: background
        objectName: "imageBackground"
        anchors.fill: parent
        direction: root.direction
        fillColor: root.direction === ChatBubbleShape.Direction.inbound ? root.colors.inboundBackground
                                                                        : root.colors.outboundBackground
        strokeColor: root.colors.borderStroke
        image: entry.picture
    }

    // The mask: layered, so the effect reads its texture on the render thread;
    // only while the loading face shows.
    BubbleBackground {
        id: outline
        anchors.fill: parent
        visible: false
        layer.enabled: placeholder.visible
        direction: root.direction
        fillColor: "white"
        strokeColor: "transparent"
    }

    // The loading face, clipped to the bubble by a mask of its outline.
    Item {
        id: placeholder
        objectName: "imagePlaceholder"
        anchors.fill: parent
        visible: !root.loaded
        layer.enabled: visible
        layer.effect: OpacityMask {
            maskSource: outline
        }

        Shimmer {
            anchors.fill: parent
            // No sweep behind the picture, nor once it failed.
            active: placeholder.visible && !root.failed
            Item {
                width: placeholder.width
                height: placeholder.height
                TintedTiles {
                    anchors.fill: parent
                    imageName: "Pattern"
                    color: root.colors.borderStroke
                }
            }
        }

        Basic.BusyIndicator {
            objectName: "imageSpinner"
            anchors.centerIn: parent
            visible: !root.failed
            running: placeholder.visible && visible
            palette.dark: ChatThemeProvider.theme.generalColors.primaryColor
        }
        SymbolImage {
            objectName: "imageFailedSymbol"
            anchors.centerIn: parent
            visible: root.failed
            name: "photo.fill"
            size: 40
            color: ChatThemeProvider.theme.generalColors.primaryColor
        }
    }

    TapHandler {
        id: tap
        onTapped: root.press()
    }

    Component.onCompleted: {
        // A picture known before (a row made again) has its size already: no change follows.
        root.decodeForFrame()
        entry.appeared()
    }
}
