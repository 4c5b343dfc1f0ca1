import QtQuick
import MivoraChat

// The keyboard focus on a control, declared inside it: a ring of the accent
// colour around its parent item, parted from it by a hairline of the
// background colour (so it reads on a fill of the accent's hue too), shown
// while the focus on `target` (the parent unless set) came from the keyboard
// (KeyboardFocus). `radius` is the drawn shape's corner radius. The ring lies
// outside the edges, or within them where the nearest clipping item (one that
// clips, or draws itself through a layer, as an effect does), or the window,
// would cut it off, as a list does a full-width row; `inside` always draws it
// within.
//
//     T.AbstractButton {
//         background: Rectangle { radius: 8 }
//         FocusMark { radius: 8 }
//     }
Item {
    id: mark

    property Item target: parent
    property real radius: 8
    property bool inside: false
    readonly property bool shown: watch.shown
    readonly property int scheme: mark.Environment.colorScheme
    readonly property real offset: mark.inside || (mark.shown && mark.cutOff(4)) ? 0 : 4

    // Whether a ring `offset` outside the parent's edges would be cut off.
    function cutOff(offset) {
        const item = mark.parent
        if (!item)
            return false
        for (let clipper = item.parent; clipper; clipper = clipper.parent) {
            const layered = clipper.layer.enabled
            if (clipper.clip || layered) {
                const box = item.mapToItem(clipper, -offset, -offset, item.width + 2 * offset, item.height + 2 * offset)
                // A layer draws its source rectangle, the item's own by default.
                const kept = layered && clipper.layer.sourceRect.width > 0 ? clipper.layer.sourceRect
                                                                            : Qt.rect(0, 0, clipper.width, clipper.height)
                return box.x < kept.x - 0.5 || box.y < kept.y - 0.5 || box.x + box.width > kept.x + kept.width + 0.5
                        || box.y + box.height > kept.y + kept.height + 0.5
            }
        }
        const box = item.mapToItem(null, -offset, -offset, item.width + 2 * offset, item.height + 2 * offset)
        return box.x < 0 || box.y < 0 || box.x + box.width > item.Window.width + 0.5
                || box.y + box.height > item.Window.height + 0.5
    }

    x: -mark.offset
    y: -mark.offset
    width: mark.parent ? mark.parent.width + 2 * mark.offset : 0
    height: mark.parent ? mark.parent.height + 2 * mark.offset : 0
    z: 1000
    visible: mark.shown

    KeyboardFocus {
        id: watch
        item: mark.target
    }

    // Made while shown: most controls never are.
    Loader {
        anchors.fill: parent
        active: mark.shown
        sourceComponent: Item {
            Rectangle {
                objectName: "focusRing"
                anchors.fill: parent
                radius: Math.min(mark.radius + mark.offset, height / 2)
                color: "transparent"
                border.width: 2.5
                border.color: SystemPalette_.color(SystemPalette_.Role.accent, mark.scheme)
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: 2.5
                radius: Math.max(0, Math.min(mark.radius + mark.offset - 2.5, height / 2))
                color: "transparent"
                border.width: 1
                border.color: SystemPalette_.color(SystemPalette_.Role.background, mark.scheme)
            }
        }
    }
}
