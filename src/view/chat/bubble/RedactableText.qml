import QtQuick
import MivoraChat

// A text that, under Environment.redacted, draws one rounded bar per laid-out line
// instead of its characters (the last line's bar as wide as its text). `label` is
// the text item itself; give it plain text while redacted.
Item {
    id: root

    readonly property alias label: label
    readonly property bool redacted: root.Environment.redacted
    // The bars' geometry, one {x, y, width, height} per line.
    readonly property var lineBars: root.redacted ? root.barsOf(label.text, label.lineCount, label.width,
                                                                label.contentWidth, label.contentHeight,
                                                                label.font, label.elide,
                                                                label.effectiveHorizontalAlignment) : []

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    // Equal lines over the laid-out box, the last as wide as its text. The
    // label's own line geometry is not read: Qt also lays text out on the
    // render thread and hands those lines to lineLaidOut handlers later, on
    // this thread, when they no longer exist (a crash).
    function barsOf(text, lineCount, width, contentWidth, contentHeight, font, elide, alignment) {
        const lines = Math.max(1, lineCount)
        const height = contentHeight / lines
        const full = Math.min(contentWidth, width)
        // An elided text's last line is cut to the box.
        const last = elide === Text.ElideNone ? Math.min(full, Fonts.lastLineWidth(text, width, font)) : full
        const bars = []
        for (let i = 0; i < lines; ++i) {
            const barWidth = i === lines - 1 ? last : full
            const x = alignment === Text.AlignRight ? width - barWidth
                    : alignment === Text.AlignHCenter ? (width - barWidth) / 2 : 0
            bars.push({ "x": x, "y": i * height, "width": barWidth, "height": height })
        }
        return bars
    }

    Text {
        id: label
        width: root.width
        height: root.height
        opacity: root.redacted ? 0 : 1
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
