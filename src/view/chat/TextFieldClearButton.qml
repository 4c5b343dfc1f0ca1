import QtQuick
import MivoraChat

// A clear button (a circled cross) at the trailing edge of the text field it
// is placed in. While active, the field's trailing padding grows by the button
// and the spacing before it; inactive, neither the button nor the inset is
// there. The button clears the `text` of `target` (the field itself unless
// given), faded to 0.11 while that text is empty,
// when a press does nothing. A press with text writes "" (also for a target
// whose text is null or undefined: it never writes null) and then emits
// `cleared`.
//
//     TextField {
//         text: draft.text
//         TextFieldClearButton { target: draft; onCleared: ... }
//     }
Item {
    id: root

    property bool active: true
    // Who holds the text, as its property `text`: the field unless given.
    property QtObject target: root.field
    // The colour of the cross: the field's text colour unless given.
    property color color: root.field && root.field.color !== undefined ? root.field.color : "black"
    // The spacing between the text and the button.
    property real spacing: 8
    readonly property Item field: root.parent
    readonly property string fieldText: {
        const value = root.target ? root.target.text : undefined
        return value === undefined || value === null ? "" : String(value)
    }
    readonly property bool mirrored: root.LayoutMirroring.enabled

    signal cleared

    function clear() {
        if (root.fieldText.length > 0) {
            root.target.text = ""
            root.cleared()
        }
    }

    visible: root.active
    width: root.active ? button.width : 0
    height: root.field ? root.field.height : button.height
    anchors.right: root.field ? root.field.right : undefined

    // The field's trailing padding, grown while the button is there.
    Binding {
        target: root.field
        property: root.mirrored ? "leftPadding" : "rightPadding"
        when: root.active && root.field !== null
        value: root.trailingPadding + root.spacing + button.width
    }
    // The field's trailing padding without the button.
    property real trailingPadding: root.field && root.field.padding !== undefined ? root.field.padding : 0

    Item {
        id: button
        objectName: "clearButton"

        width: cross.width + 12
        height: cross.height + 12
        anchors.verticalCenter: parent.verticalCenter
        opacity: root.fieldText === "" ? 0.11 : 1.0

        Behavior on opacity {
            CurveAnimation {
                curve: Animations.spring(0.5, 0.7)
            }
        }

        SymbolImage {
            id: cross
            anchors.centerIn: parent
            name: "xmark.circle"
            color: root.color
            // Large image scale.
            size: Math.round(Fonts.size(Fonts.TextStyle.body) * 1.3)
        }

        // A mouse area takes the press before the field can start a selection.
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.ArrowCursor
            onClicked: root.clear()
        }
    }
}
