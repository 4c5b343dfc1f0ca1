import QtQuick
import Qt5Compat.GraphicalEffects
import MivoraChat

// A small card (the thumbnail) that a tap grows into a larger one (the expanded
// content) and a second tap shrinks back: one spring moves the frame, the
// background colour and the corner radius between the two, while the contents
// cross-fade. Both contents are built once, at creation, each centred in its frame.
// A long press offers "Copy text", which puts `textToCopy` on the clipboard.
//     DroppableView {
//         thumbnail: Component { Text { text: "Tap" } }
//         expanded: Component { Text { text: "Details" } }
//         thumbnailViewBackgroundColor: "lightgray"; expandedViewBackgroundColor: "white"
//         thumbnailViewCornerRadius: 12; expandedViewCornerRadius: 24
//         textToCopy: "Details"
//     }
Item {
    id: root

    property Component thumbnail
    property Component expanded
    property color thumbnailViewBackgroundColor
    property color expandedViewBackgroundColor
    property real thumbnailViewCornerRadius
    property real expandedViewCornerRadius
    property alias textToCopy: model.textToCopy
    readonly property alias model: model
    readonly property bool show: model.show
    readonly property Item thumbnailItem: thumbnailLoader.item
    readonly property Item expandedItem: expandedLoader.item
    readonly property alias frame: frame
    readonly property alias closeButton: closeButton
    readonly property alias contextMenu: contextMenu
    // 0 collapsed, 1 expanded; springs between the two.
    property real progress: model.show ? 1 : 0
    Behavior on progress {
        CurveAnimation { curve: Animations.spring(0.6, 0.8) }
    }

    readonly property size thumbnailSize: Qt.size(thumbnailLoader.item ? thumbnailLoader.item.implicitWidth : 0,
                                                  thumbnailLoader.item ? thumbnailLoader.item.implicitHeight : 0)
    readonly property size expandedSize: Qt.size(expandedLoader.item ? expandedLoader.item.implicitWidth : 0,
                                                 expandedLoader.item ? expandedLoader.item.implicitHeight : 0)

    function toggle() {
        model.toggle()
    }
    function mix(a, b) {
        return a + (b - a) * root.progress
    }

    implicitWidth: model.show ? root.expandedSize.width : root.thumbnailSize.width
    implicitHeight: model.show ? root.expandedSize.height : root.thumbnailSize.height
    Accessible.role: Accessible.Button

    DroppableModel {
        id: model
    }

    Item {
        id: frame
        objectName: "droppableFrame"
        readonly property real radius: root.mix(root.thumbnailViewCornerRadius, root.expandedViewCornerRadius)
        width: root.mix(root.thumbnailSize.width, root.expandedSize.width)
        height: root.mix(root.thumbnailSize.height, root.expandedSize.height)
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: frame.width
                height: frame.height
                radius: frame.radius
            }
        }

        Rectangle {
            objectName: "droppableBackground"
            anchors.fill: parent
            color: Qt.rgba(root.mix(root.thumbnailViewBackgroundColor.r, root.expandedViewBackgroundColor.r),
                           root.mix(root.thumbnailViewBackgroundColor.g, root.expandedViewBackgroundColor.g),
                           root.mix(root.thumbnailViewBackgroundColor.b, root.expandedViewBackgroundColor.b),
                           root.mix(root.thumbnailViewBackgroundColor.a, root.expandedViewBackgroundColor.a))
        }

        Loader {
            id: thumbnailLoader
            anchors.centerIn: parent
            sourceComponent: root.thumbnail
            opacity: 1 - root.progress
            visible: opacity > 0
        }

        Loader {
            id: expandedLoader
            anchors.centerIn: parent
            sourceComponent: root.expanded
            opacity: root.progress
            visible: opacity > 0
        }
    }

    TapHandler {
        onTapped: root.toggle()
    }

    // In the top-trailing corner of the expanded card, on its colour: black or
    // white, whichever reads there.
    SymbolImage {
        id: closeButton
        objectName: "closeButton"
        anchors.top: frame.top
        anchors.right: frame.right
        anchors.margins: 10
        name: "xmark"
        color: ChatThemeProvider.readableOn(root.expandedViewBackgroundColor)
        opacity: root.progress
        visible: model.show
        Accessible.role: Accessible.Button

        // Takes the press, so the card's own tap does not toggle as well.
        MouseArea {
            anchors.fill: parent
            onClicked: root.toggle()
        }
    }

    ContextMenu {
        id: contextMenu
        menuItems: Component {
            LabelButton {
                objectName: "copyText"
                titleKey: "Copy text"
                symbolName: "doc.on.doc"
                role: StandardButtons.ButtonRole.destructive
                onClicked: {
                    model.copyText()
                    contextMenu.menu.close()
                }
            }
        }
    }
}
