import QtQuick
import MivoraChat

// The field of a text slider: the configuration's number, typed into after a
// tap (Return or leaving the field writes what was typed, clamped into the
// bounds; the shown number is never read back), or changed by dragging across
// the field without opening the keyboard: a drag up or to the right raises it,
// 320 px cover the whole range, and it snaps to the step. The behaviour is TextSliderFieldController's; this draws it.
Item {
    id: root

    property TextSliderConfiguration configuration
    property alias font: input.font
    property alias color: input.color
    readonly property alias controller: controller
    readonly property alias input: input

    implicitWidth: Math.max(input.implicitWidth, prompt.implicitWidth)
    implicitHeight: Math.max(input.implicitHeight, prompt.implicitHeight)

    TextSliderFieldController {
        id: controller
        configuration: root.configuration
        onFocusRequested: focused => {
            if (focused)
                input.forceActiveFocus()
            else
                input.focus = false
        }
    }

    TextInput {
        id: input
        anchors.fill: parent
        verticalAlignment: TextInput.AlignVCenter
        text: controller.displayText
        color: SystemPalette_.primary(root.Environment.colorScheme)
        font: Fonts.style(Fonts.TextStyle.body)
        inputMethodHints: controller.inputMethodHints
        activeFocusOnPress: false
        onTextEdited: controller.textEdited(input.text)
        onAccepted: controller.submitted()
        onActiveFocusChanged: {
            controller.focusChanged(input.activeFocus)
            if (!input.activeFocus)
                input.text = Qt.binding(() => controller.displayText)
        }
    }

    // Shown while the text is empty: the current value.
    Text {
        id: prompt
        anchors.fill: parent
        verticalAlignment: Text.AlignVCenter
        visible: input.text.length === 0
        text: controller.prompt
        textFormat: Text.PlainText
        font: input.font
        color: SystemPalette_.color(SystemPalette_.Role.tertiaryLabel, root.Environment.colorScheme)
    }

    // Over the text: drags and taps go to the slider, not to text selection.
    Item {
        anchors.fill: parent

        DragHandler {
            id: drag
            target: null
            dragThreshold: 5
            onTranslationChanged: {
                if (drag.active)
                    controller.dragChanged(drag.centroid.pressPosition, drag.centroid.position)
            }
            onActiveChanged: {
                if (!drag.active)
                    controller.dragEnded()
            }
        }

        TapHandler {
            onTapped: controller.tapped()
        }
    }
}
