import QtQuick
import MivoraChat

// The loading skeleton the chat screen lays over its list until the socket
// connects: a column of seventeen mock bubbles (PlaceholderModel, the same in
// every chat screen of the process) drawn redacted under a moving shimmer,
// saturated 1.3. It depends on nothing of the screen, so nothing there rebuilds it.
//     PlaceholderView { anchors.fill: list; visible: !connected }
Item {
    id: root

    readonly property alias shimmer: shimmer
    readonly property alias bubbles: bubbles

    implicitWidth: 390
    implicitHeight: column.height + 16
    clip: true

    Shimmer {
        id: shimmer
        y: 8
        width: root.width
        height: column.height
        animation: ShimmerGeometry.defaultAnimation
        gradient: PlaceholderModel.gradient
        bandSize: PlaceholderModel.bandSize
        saturation: PlaceholderModel.saturation

        Column {
            id: column
            width: root.width
            spacing: 8
            Environment.redacted: true

            Repeater {
                id: bubbles
                model: PlaceholderModel.messages

                ChatBubble {
                    required property var modelData
                    objectName: "placeholder-" + modelData.mid
                    width: column.width
                    message: modelData
                }
            }
        }
    }
}
