import QtQuick
import MivoraChat

// One server button under a message: a frosted chip in the theme's button colour.
// A "url" button with a URL value is a link ("caption  ↗︎") that only opens it; any
// other button sends its postback on the action bus, keeps its caption for the
// message it causes and then opens its URL target. Text at most 2 lines, shrinking
// to 0.65 of its size when two lines of `maximumWidth` are short of it. A Tab
// stop: Space, Return and Enter press it.
//     RowButton { type: "template"; value: "menu"; caption: "Menu" }
Item {
    id: root

    // A text, or undefined for a button without type.
    property var type
    property string value
    property var caption
    property var urlTarget
    property real maximumWidth: Infinity
    readonly property alias model: model
    readonly property alias label: label
    readonly property var colors: ChatThemeProvider.theme.messageColors
    readonly property font labelFont: Fonts.system(Fonts.TextStyle.body, Fonts.Design.rounded, Fonts.Weight.regular)

    // One line at the text's own width; a text wider than allowed takes two lines
    // as wide as the longer of them, shrinking (down to 0.65) until two hold it;
    // past that it ends with "…".
    readonly property real room: Math.max(0, root.maximumWidth - 28)
    readonly property int lines: Math.ceil(metrics.advanceWidth) > root.room ? 2 : 1
    readonly property font fittedFont: root.lines === 1 ? root.labelFont
        : Fonts.fitted(model.label, root.room, root.labelFont, 2, 0.65)
    readonly property real textWidth: root.lines === 1 ? Math.ceil(metrics.advanceWidth)
        : Math.min(root.room, Math.ceil(Fonts.wrappedWidth(model.label, root.room, root.fittedFont, false)))

    implicitWidth: root.textWidth + 28
    implicitHeight: Math.ceil(root.lines * fontMetrics.lineSpacing) + 20
    width: implicitWidth
    height: implicitHeight
    clip: true
    opacity: mouse.pressed || keys.held ? 0.6 : 1
    activeFocusOnTab: true
    Accessible.role: model.isLink ? Accessible.Link : Accessible.Button
    Accessible.name: model.label

    RowButtonModel {
        id: model
        type: root.type
        value: root.value
        caption: root.caption
        urlTarget: root.urlTarget
    }

    TextMetrics {
        id: metrics
        font: root.labelFont
        text: model.label
    }

    FontMetrics {
        id: fontMetrics
        font: root.labelFont
    }

    MaterialBackground {
        blurStyle: 18
        blur: 1
        radius: 8
        fill: Qt.rgba(root.colors.buttonColor.r, root.colors.buttonColor.g, root.colors.buttonColor.b, 0.16)
        borderColor: root.colors.buttonColor
        borderWidth: 0.5
        contentColor: label.color
    }

    Text {
        id: label
        objectName: "buttonLabel"
        x: 14
        y: 10
        width: root.width - 28
        height: root.height - 20
        text: model.label
        textFormat: Text.PlainText
        font: root.fittedFont
        color: ChatThemeProvider.theme.generalColors.inputTextColor
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
    }

    // Within its edges: the button clips.
    FocusMark {
        radius: 8
        inside: true
    }
    // Space, Return and Enter: pressed while held, pressed once when let go.
    KeyClick {
        id: keys
        onClicked: model.press(root)
    }

    MouseArea {
        id: mouse
        objectName: "buttonArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: model.press(root)
    }
}
