import QtQuick

// What lies beneath a popup under test: an item with a mouse area and the
// pointer handlers a view uses (tap, drag, point), each noting what reached
// it in `seen` ("tap handler press", "drag", ...).
Item {
    id: catcher

    property var seen: []
    readonly property alias tapHandler: tap

    function note(what) {
        catcher.seen = catcher.seen.concat([what])
    }

    function reset() {
        catcher.seen = []
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: catcher.note("mouse area press")
        onClicked: catcher.note("mouse area click")
    }
    TapHandler {
        id: tap
        acceptedButtons: Qt.AllButtons
        onPressedChanged: if (pressed) catcher.note("tap handler press")
        onTapped: catcher.note("tap")
        onLongPressed: catcher.note("long press")
    }
    DragHandler {
        target: null
        onActiveChanged: if (active) catcher.note("drag")
    }
    PointHandler {
        acceptedButtons: Qt.AllButtons
        onActiveChanged: if (active) catcher.note("point handler press")
    }
}
