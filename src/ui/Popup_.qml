import QtQuick
import MivoraChat

// A transient popup over its host (the item it is placed in; it fills it and
// draws nothing outside it). While `item` holds a value, `content` is shown,
// padded 16 px above and below and 12 px at the sides, at `alignment` inside
// the host. It clears `item` 4.2 s after the content appeared, and, for top or
// bottom alignment, when dragged past half its height towards its edge. The
// content's root item receives the shown value in its `item` property, which
// it declares. (Named Popup_: Qt Quick Controls has a Popup.)
//
//     Popup_ {
//         alignment: Qt.AlignBottom
//         content: Component { Label { property var item; text: item } }
//     }
//     ... popup.item = "Saved"
Item {
    id: root

    property alias item: controller.item
    property alias alignment: controller.alignment
    property Component content
    readonly property alias controller: controller
    readonly property alias contentItem: loader.item

    anchors.fill: parent
    clip: true

    PopupController {
        id: controller
        alignment: Qt.AlignCenter
    }

    Item {
        id: layer

        readonly property int horizontal: controller.alignment & Qt.AlignHorizontal_Mask
        readonly property int vertical: controller.alignment & Qt.AlignVertical_Mask

        width: loader.width + 24
        height: loader.height + 32
        x: horizontal === Qt.AlignLeft ? 0 : horizontal === Qt.AlignRight ? root.width - width
                                                                          : (root.width - width) / 2
        y: vertical === Qt.AlignTop ? 0 : vertical === Qt.AlignBottom ? root.height - height
                                                                      : (root.height - height) / 2

        Loader {
            id: loader

            property real shownOffset: controller.offset

            x: 12
            y: 16 + shownOffset
            visible: controller.shown && status === Loader.Ready
            active: controller.shown
            sourceComponent: root.content

            Behavior on shownOffset {
                CurveAnimation {
                    curve: Animations.spring(0.15, 0.85, 0.25)
                }
            }

            // Presses on the content stay on it: nothing below sees them.
            Component.onCompleted: PopupInputGuard.guard(loader)
            onLoaded: {
                if ("item" in loader.item)
                    loader.item.item = Qt.binding(() => controller.item)
            }

            Appear.onAppeared: {
                if (loader.item)
                    controller.contentSize = Qt.size(loader.item.width, loader.item.height)
                controller.contentAppeared()
            }

            MouseArea {
                anchors.fill: parent
                z: -1
                acceptedButtons: Qt.AllButtons
            }

            DragHandler {
                id: drag
                target: null
                dragThreshold: 10
                onTranslationChanged: controller.dragMoved(Qt.point(translation.x, translation.y))
                onActiveChanged: {
                    if (!active)
                        controller.dragEnded()
                }
            }
        }
    }
}
