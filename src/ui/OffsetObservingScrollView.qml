import QtQuick
import QtQuick.Controls
import MivoraChat

// A scroll view that writes how far its content is scrolled into `offset`:
// 0 at rest, positive towards the end of the content, negative while the
// content is pulled past its start. Both components are written whatever the
// scroll axes; along an axis that does not scroll the component is the
// negated place of the content in the view.
//
//     OffsetObservingScrollView {
//         anchors.fill: parent
//         axes: Qt.Vertical
//         onOffsetChanged: header.opacity = Math.min(1, Math.max(0, (offset.y - 75) / 25))
//         Column { ... }
//     }
Flickable {
    id: root

    property int axes: Qt.Vertical
    property bool showsIndicators: true
    // Written by the view.
    property point offset
    default property alias content: observed.data

    flickableDirection: root.axes === Qt.Horizontal ? Flickable.HorizontalFlick
                      : root.axes === Qt.Vertical ? Flickable.VerticalFlick : Flickable.HorizontalAndVerticalFlick
    contentWidth: observed.width
    contentHeight: observed.height

    ScrollIndicator.vertical: ScrollIndicator {
        visible: root.showsIndicators && (root.axes & Qt.Vertical) !== 0
    }
    ScrollIndicator.horizontal: ScrollIndicator {
        visible: root.showsIndicators && (root.axes & Qt.Horizontal) !== 0
    }

    flickableData: PositionObservingView {
        id: observed
        width: (root.axes & Qt.Horizontal) !== 0 ? implicitWidth : root.width
        height: (root.axes & Qt.Vertical) !== 0 ? implicitHeight : root.height
        // The scroll view's own frame.
        coordinateSpace: root
        onPositionChanged: root.offset = Qt.point(-position.x, -position.y)
    }
}
