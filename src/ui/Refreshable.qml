import QtQuick
import MivoraChat

// Pull to refresh that a mouse reaches as well as a finger. Its children are
// the content; `flickable` is the content's flickable, which lets a drag go
// past its top (Flickable.DragOverBounds): a list, or a Flickable around a
// view that does not scroll (flickableDirection: Flickable.VerticalFlick).
// refresh() is emitted when the content is let go after a drag down past its
// top by `threshold` (mouse or touch), or when the wheel, turned up from rest
// while the content is at its top, has pulled it that far. A round arrow in
// the gap above the content shows how far it is pulled; it turns whole only
// when the release (or the wheel) refreshes.
//
// The wheel pulls only from rest: after `restInterval` without a turn and
// without the content moving. The end of a quick spin that scrolled the
// content up to its top, and a touchpad's momentum, never pull.
//
//     Refreshable {
//         flickable: list
//         onRefresh: controller.refresh()
//         ListView { id: list; anchors.fill: parent; boundsBehavior: Flickable.DragOverBounds }
//     }
Item {
    id: root

    property Flickable flickable
    property real threshold: 45
    // How far one notch of a mouse wheel pulls (a touchpad pulls by its pixels).
    property real wheelStep: 24
    // How long the wheel and the content stay still before the wheel pulls.
    property int restInterval: 600
    // The arrow's colour while short of the threshold, and once a release refreshes.
    property color color: SystemPalette_.secondary(root.Environment.colorScheme)
    property color readyColor: SystemPalette_.color(SystemPalette_.Role.accent, root.Environment.colorScheme)
    // How far the content is pulled down past its top, as far as it counts: a
    // let-go drag's glide past the point of release does not.
    readonly property real pull: Math.min(root.gap, drag.released)
    readonly property real progress: Math.min(1, root.pull / root.threshold)
    // Pulled far enough: letting go (or the wheel) refreshes.
    readonly property bool ready: root.pull >= root.threshold
    // The wheel has rested: its next turn up at the top pulls.
    readonly property bool resting: wheel.resting

    // The gap above the content.
    readonly property real gap: root.flickable ? Math.max(0, -root.flickable.verticalOvershoot) : 0

    signal refresh

    QtObject {
        id: drag
        // The pull when the drag was let go (held while the content glides back).
        property real released: Infinity
    }

    QtObject {
        id: wheel
        // The wheel's pull since it last rested.
        property real pull: 0
        property bool resting: true
        // A pull has begun (from rest) and goes on until the wheel rests.
        property bool pulling: false
        // False from a refresh until the wheel rests: one turn, one refresh.
        property bool armed: true
        // The content is moved by the wheel's pull (not by itself).
        property bool moving: false

        function pullTo(distance) {
            wheel.pull = Math.max(0, distance)
            const f = root.flickable
            wheel.moving = true
            f.contentY = f.originY - f.topMargin - wheel.pull
            wheel.moving = false
        }

        function stir() {
            wheel.resting = false
            rest.restart()
        }
    }

    // Reached only by the turns the content does not take itself: up at its top.
    WheelHandler {
        orientation: Qt.Vertical
        enabled: root.flickable !== null && root.flickable.interactive
        onWheel: event => {
            const f = root.flickable
            const fromRest = wheel.resting
            wheel.stir()
            if (event.phase === Qt.ScrollMomentum)
                return
            if (!wheel.pulling) {
                if (!fromRest || !f.atYBeginning || f.moving)
                    return
                wheel.pulling = true
                drag.released = Infinity
            }
            const delta = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * root.wheelStep
            if (!wheel.armed)
                return
            wheel.pullTo(wheel.pull + delta)
            if (root.ready) {
                wheel.armed = false
                root.refresh()
                f.returnToBounds()
            }
        }
    }

    Timer {
        id: rest
        interval: root.restInterval
        onTriggered: {
            wheel.resting = true
            wheel.armed = true
            wheel.pulling = false
            if (wheel.pull > 0 && root.flickable)
                root.flickable.returnToBounds()
            wheel.pull = 0
        }
    }

    Connections {
        target: root.flickable
        function onContentYChanged() {
            if (!wheel.moving)
                wheel.stir()
        }
        function onDragStarted() {
            drag.released = Infinity
        }
        function onDragEnded() {
            const ready = root.ready
            drag.released = root.gap
            if (ready)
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
        y: Math.min(root.gap / 2 - mark.height / 2, root.gap - mark.height - 4)
        // Faint and turning while short of the threshold; whole and in the
        // ready colour only once letting go refreshes.
        readonly property color tint: root.ready ? root.readyColor : root.color
        visible: root.pull > 0
        opacity: root.ready ? 1 : 0.6 * root.progress

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: SystemPalette_.color(SystemPalette_.Role.secondaryBackground, root.Environment.colorScheme)
        }

        SymbolImage {
            anchors.centerIn: parent
            name: "arrow.clockwise"
            size: 20
            color: mark.tint
            rotation: 270 * root.progress
        }
    }
}
