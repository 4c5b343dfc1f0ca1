import QtQuick
import MivoraChat

// A text that, under Environment.redacted, draws one rounded bar per laid-out line
// at that line's width instead of its characters. `label` is the text item itself;
// lines are reported for plain and styled text only, so a rich text shows its plain
// form while redacted.
Item {
    id: root

    readonly property alias label: label
    readonly property bool redacted: root.Environment.redacted
    // The bars' geometry, one {x, y, width, height} per line.
    property var lineBars: []
    property var pendingBars: []

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    function commitBars() {
        if (label.elide === Text.ElideNone) {
            root.lineBars = root.pendingBars.slice(0, label.lineCount)
            return
        }
        // Qt hands out no usable line geometry for an elided text (reading it
        // crashes): equal bars over the text's laid-out box instead.
        const lines = Math.max(1, label.lineCount)
        const height = label.contentHeight / lines
        const bars = []
        for (let i = 0; i < lines; ++i)
            bars.push({ "x": 0, "y": i * height, "width": Math.min(label.contentWidth, label.width), "height": height })
        root.lineBars = bars
    }

    Text {
        id: label
        width: root.width
        height: root.height
        opacity: root.redacted ? 0 : 1
        onLineLaidOut: line => {
            if (label.elide !== Text.ElideNone) {
                Qt.callLater(root.commitBars)
                return
            }
            if (line.number === 0)
                root.pendingBars = []
            root.pendingBars.push({ "x": line.x, "y": line.y, "width": line.implicitWidth, "height": line.height })
            Qt.callLater(root.commitBars)
        }
    }

    Repeater {
        model: root.redacted ? root.lineBars : []

        Rectangle {
            required property var modelData
            objectName: "redactedBar"
            x: modelData.x
            y: modelData.y + modelData.height * 0.15
            width: modelData.width
            height: modelData.height * 0.7
            radius: Math.min(4, height / 2)
            color: label.color
            opacity: 0.2
        }
    }
}
