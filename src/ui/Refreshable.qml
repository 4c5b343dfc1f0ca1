import QtQuick
import MivoraChat

// Pull to refresh that a mouse reaches as well as a finger. Its children are
// the content; `flickable` is the content's flickable, which lets a drag go
// past its top (Flickable.DragOverBounds): a list, or a Flickable around a
// view that does not scroll (flickableDirection: Flickable.VerticalFlick).
// refresh() is emitted when the content is let go after a drag down past its
// top by `threshold` (mouse or touch), or when the wheel, turned up while the
// content is at its top, has pulled it that far. A round arrow in the gap
// above the content shows how far it is pulled.
//
//     Refreshable {
//         flickable: list
//         onRefresh: controller.refresh()
//         ListView { id: list; anchors.fill: parent; boundsBehavior: Flickable.DragOverBounds }
//     }
Item {
    id: root

    property Flickable flickable
    property real threshold: 60
    // How far one notch of a mouse wheel pulls (a touchpad pulls by its pixels).
    property real wheelStep: 24
    // The arrow's colour.
    property color color: SystemPalette_.secondary(root.Environment.colorScheme)
    // How far the content is pulled down past its top.
    readonly property real pull: root.flickable ? Math.max(0, -root.flickable.verticalOvershoot) : 0
    readonly property real progress: Math.min(1, root.pull / root.threshold)

    signal refresh

    QtObject {
        id: wheel
        // The wheel's pull since it last rested.
        property real pull: 0
        // False from a refresh until the wheel rests: one turn, one refresh.
        property bool armed: true

        function pullTo(distance) {
            wheel.pull = Math.max(0, distance)
            const f = root.flickable
            f.contentY = f.originY - f.topMargin - wheel.pull
        }
    }

    // Reached only by the turns the content does not take itself: up at its top.
    WheelHandler {
        orientation: Qt.Vertical
        enabled: root.flickable !== null && root.flickable.interactive
        onWheel: event => {
            const f = root.flickable
            if (!f.atYBeginning && wheel.pull === 0)
                return
            const delta = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * root.wheelStep
            if (wheel.armed)
                wheel.pullTo(wheel.pull + delta)
            rest.restart()
            if (wheel.armed && wheel.pull >= root.threshold) {
                wheel.armed = false
                root.refresh()
                f.returnToBounds()
            }
        }
    }

    Timer {
        id: rest
        interval: 600
        onTriggered: {
            wheel.armed = true
            if (wheel.pull > 0 && root.flickable)
                root.flickable.returnToBounds()
            wheel.pull = 0
        }
    }

    Connections {
        target: root.flickable
        function onDragEnded() {
            if (root.pull >= root.threshold)
                root.refresh()
        }
    }

    Item {
        id: mark
        objectName: "refreshMark"
        z: 1
        width: 30
        height: 30
        x: (root.width - mark.width) / 2
        // In the middle of the gap, or coming down from above while the gap is short.
        y: Math.min(root.pull / 2 - mark.height / 2, root.pull - mark.height - 4)
        visible: root.pull > 0
        opacity: root.progress

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: SystemPalette_.color(SystemPalette_.Role.secondaryBackground, root.Environment.colorScheme)
        }

        SymbolImage {
            anchors.centerIn: parent
            name: "arrow.clockwise"
            size: 20
            color: root.color
            rotation: 270 * root.progress
        }
    }
}
