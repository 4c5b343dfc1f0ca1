import QtQuick
import MivoraChat

// Writes where its content's origin lies in `coordinateSpace` into `position`,
// each time it changes (moves of any item around it count; a change of size
// alone writes nothing). The space is CoordinateSpace.Kind.global (default),
// CoordinateSpace.Kind.local, the name of an outer item (CoordinateSpace.name)
// or an item. The view is as large as its content.
//
//     PositionObservingView { coordinateSpace: "list"; onPositionChanged: header.follow(position) ... }
Item {
    id: root

    property var coordinateSpace: CoordinateSpace.Kind.global
    // Written by the view; reading it changes nothing.
    property point position

    implicitWidth: root.childrenRect.width
    implicitHeight: root.childrenRect.height

    PositionObserver {
        target: root
        coordinateSpace: root.coordinateSpace
        onPositionChanged: root.position = position
    }
}
