import QtQuick
import MivoraChat

// A text field whose placeholder moves up and shrinks once something is typed,
// in a capsule outline. `placeholderOffset` and `scaleEffectValue` keep their
// initial values until the text first changes; from then on every change sets
// them to 0 and 1 (empty text) or -25 and 0.75, and the placeholder springs to
// them. After each change `textAction(text, value)` is called when set.
//
//     FloatingTextField {
//         placeholderText: "Name"
//         textAction: function (text, value) { profile.name = value }
//     }
Item {
    id: root

    property string placeholderText
    property alias text: input.text
    property real placeholderOffset: 0
    property real scaleEffectValue: 1.0
    // function (text, value), or null.
    property var textAction: null
    readonly property alias input: input
    readonly property alias placeholder: placeholder

    readonly property int scheme: Environment.colorScheme
    readonly property bool empty: input.text.length === 0
    // The system's default padding.
    readonly property real padding: 16

    implicitWidth: 240
    implicitHeight: Math.max(placeholder.implicitHeight, input.implicitHeight) + 2 * (root.padding + 5)

    Text {
        id: placeholder

        property real shownOffset: root.placeholderOffset
        property real shownScale: root.scaleEffectValue

        x: root.padding
        // Raised, it stays inside the capsule: its drawn top (it scales about
        // its left centre) at least `insideTop` below the field's top.
        readonly property real insideTop: 6
        y: Math.max((root.height - height) / 2 + placeholder.shownOffset,
                    placeholder.insideTop - height * (1 - placeholder.shownScale) / 2)
        text: root.placeholderText
        textFormat: Text.PlainText
        color: SystemPalette_.color(root.empty ? SystemPalette_.Role.secondaryLabel
                                               : SystemPalette_.Role.tertiaryLabel, root.scheme)
        font: Fonts.style(root.empty ? Fonts.TextStyle.headline : Fonts.TextStyle.caption)
        transformOrigin: Item.Left
        scale: placeholder.shownScale

        Behavior on shownOffset {
            CurveAnimation {
                curve: Animations.spring(0.1, 0.6)
            }
        }
        Behavior on shownScale {
            CurveAnimation {
                curve: Animations.spring(0.1, 0.6)
            }
        }
    }

    TextInput {
        id: input

        x: root.padding
        width: root.width - 2 * root.padding
        anchors.verticalCenter: parent.verticalCenter
        font: Fonts.style(Fonts.TextStyle.headline)
        color: SystemPalette_.color(SystemPalette_.Role.label, root.scheme)
        selectByMouse: true
        clip: true

        onTextChanged: {
            root.placeholderOffset = input.text.length === 0 ? 0 : -25
            root.scaleEffectValue = input.text.length === 0 ? 1.0 : 0.75
            if (root.textAction)
                root.textAction(input.text, input.text)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: 2
        border.color: SystemPalette_.color(SystemPalette_.Role.separator, root.scheme)
    }
}
