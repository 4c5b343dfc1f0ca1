import QtQuick
import QtQuick.Controls.Basic as Controls
import MivoraChat

// The in-chat form of a message whose event is a form: a titled box with one
// input per field, the comment and the send button, padded 12 all round. What
// the user types goes into the form event itself; whether it was sent and the
// last validation live in `stateStore` under the event's id, so a delegate made
// again shows the same state. Give it the list's width.
//     FormBubble { width: list.width; message: entry; stateStore: bubbleState }
Item {
    id: root

    // The message (chatMessage) whose event is the form.
    property alias message: controller.message
    // The screen's BubbleStateStore.
    property alias stateStore: controller.stateStore
    readonly property alias controller: controller
    readonly property alias fieldRows: fieldRows
    readonly property alias sendButton: sendButton
    readonly property alias header: header
    readonly property var general: ChatThemeProvider.theme.generalColors
    readonly property var colors: ChatThemeProvider.theme.messageColors
    readonly property var spring: Animations.spring(0.44, root.springDamping)
    readonly property real springDamping: 0.4
    // The largest scale the confirmation reaches as it springs from 0.1 to 1.
    readonly property real confirmationPeak: 1 + 0.9 * Math.exp(-root.springDamping * Math.PI
                                                                 / Math.sqrt(1 - root.springDamping * root.springDamping))
    // The placeholders' colour: the hint colour, taken as far towards the
    // text's as it needs to read at 4.5:1 on the field (the hint colour
    // itself, a faint grey, reads at about 1.5:1 on white).
    readonly property color placeholderColor: root.readableHint(root.general.inputHintColor,
                                                                root.general.inputTextColor,
                                                                root.colors.outboundBackground)
    property int pendingFocus: -1

    implicitWidth: 320
    implicitHeight: box.height + 24

    function readableHint(hint, text, fill) {
        const over = c => Qt.rgba(c.r * c.a + fill.r * (1 - c.a), c.g * c.a + fill.g * (1 - c.a),
                                  c.b * c.a + fill.b * (1 - c.a), 1)
        const from = over(hint)
        const to = over(text)
        for (let step = 0; step <= 20; ++step) {
            const t = step / 20
            const mixed = Qt.rgba(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                                  from.b + (to.b - from.b) * t, 1)
            if (ChatThemeProvider.contrast(mixed, fill) >= 4.5)
                return mixed
        }
        return to
    }

    function input(index) {
        const row = fieldRows.itemAt(index)
        return row ? row.input : null
    }

    // A field, or -1: the keyboard closes and the focus stays where it is
    // (taken away it would land nowhere a keyboard user can see).
    function applyFocus() {
        const target = root.input(root.pendingFocus)
        if (target)
            target.forceActiveFocus()
        else
            Qt.inputMethod.hide()
    }

    // The input under focus by position, -1 for none.
    function focusedInput() {
        for (let i = 0; i < fieldRows.count; ++i) {
            const each = root.input(i)
            if (each && each.activeFocus)
                return i
        }
        return -1
    }

    function checkFocusLeft() {
        if (root.focusedInput() === -1)
            controller.focusLeft()
    }

    // Once the focus has settled: a field losing it to another keeps it in the form.
    Timer {
        id: focusLeftCheck
        interval: 0
        onTriggered: root.checkFocusLeft()
    }

    FormBubbleController {
        id: controller
        onFocusRequested: index => {
            root.pendingFocus = index
            Qt.callLater(root.applyFocus)
        }
    }

    Item {
        id: box
        objectName: "formBox"
        x: 12
        y: 12
        width: Math.max(0, root.width - 24)
        height: column.height + 32

        MaterialBackground {
            blurStyle: 18
            blur: 2
            radius: 24
            fill: Qt.rgba(root.general.inputHintColor.r, root.general.inputHintColor.g, root.general.inputHintColor.b, 0.123)
            borderColor: root.colors.borderStroke
            borderWidth: 0.5
            // The header and the comment.
            contentColor: root.colors.captionText
        }

        Column {
            id: column
            x: 16
            y: 16
            width: box.width - 32
            spacing: 8

            Text {
                id: header
                objectName: "formHeader"
                x: 16
                width: parent.width - 32
                // Pulled 2 into its surroundings.
                height: implicitHeight - 4
                verticalAlignment: Text.AlignVCenter
                text: controller.header
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Fonts.system(Fonts.TextStyle.subheadline, Fonts.Design.default_, Fonts.Weight.regular)
                color: root.colors.captionText
            }

            Item {
                id: fieldsBox
                objectName: "fieldsBox"
                width: parent.width
                height: fields.height

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 0.5
                    radius: 16
                    color: root.colors.outboundBackground
                    border.color: root.colors.borderStroke
                    border.width: 0.666
                }

                Column {
                    id: fields
                    x: 16
                    width: parent.width - 32

                    Repeater {
                        id: fieldRows
                        model: controller.fields

                        Column {
                            id: fieldRow
                            required property var modelData
                            required property int index
                            readonly property alias input: input
                            readonly property alias clearButton: clearButton
                            objectName: "formField" + index
                            width: fields.width

                            Controls.TextField {
                                id: input
                                objectName: "formInput"
                                width: parent.width
                                leftPadding: 0
                                rightPadding: 0
                                topPadding: 14
                                bottomPadding: 14
                                padding: 0
                                background: null
                                text: fieldRow.modelData.text
                                placeholderText: fieldRow.modelData.placeholder
                                placeholderTextColor: root.placeholderColor
                                color: root.general.inputTextColor
                                font: Fonts.system(Fonts.TextStyle.body, Fonts.Design.default_, Fonts.Weight.medium)
                                horizontalAlignment: Text.AlignLeft
                                inputMethodHints: fieldRow.modelData.isEmail ? Qt.ImhEmailCharactersOnly : Qt.ImhNone
                                selectByMouse: true
                                enabled: !controller.isSubmitted
                                onTextEdited: fieldRow.modelData.text = input.text
                                onAccepted: controller.returnPressed(fieldRow.index)
                                onActiveFocusChanged: {
                                    if (input.activeFocus)
                                        controller.fieldFocused(fieldRow.index)
                                    else
                                        focusLeftCheck.restart()
                                }

                                FocusMark {
                                    radius: 8
                                }

                                TextFieldClearButton {
                                    id: clearButton
                                    active: !controller.isSubmitted
                                    target: fieldRow.modelData
                                    color: root.general.inputHintColor
                                }
                            }

                            // Under every field, the last one's too: a whole
                            // pixel high, as a thinner line shows or not by
                            // where it falls on the pixels.
                            Rectangle {
                                objectName: "divider"
                                width: parent.width
                                height: 1
                                color: SystemPalette_.color(SystemPalette_.Role.separator,
                                                            root.Environment.colorScheme)
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "formComment"
                visible: controller.hasComment
                width: parent.width
                text: controller.comment
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeight: 0.9
                horizontalAlignment: Text.AlignLeft
                font: Fonts.style(Fonts.TextStyle.caption2)
                color: root.colors.captionText
            }

            Item {
                id: sendButton
                objectName: "sendButton"
                // Until every field passes, and not once sent.
                readonly property bool enabled_: controller.canSubmit
                // Disabled before it was sent: the caption in the caption colour,
                // the border faded.
                readonly property bool disabledLook: !sendButton.enabled_ && !controller.isSubmitted
                visible: controller.hasButton
                width: parent.width
                height: visible ? Math.max(caption.implicitHeight, confirmation.implicitHeight) + 20 : 0
                clip: true
                // Qt keeps a focused item a stop: it stops being one once left.
                activeFocusOnTab: sendButton.enabled_ || sendButton.activeFocus
                Accessible.role: Accessible.Button
                Accessible.name: controller.isSubmitted ? controller.confirmationText : controller.caption

                // Within its edges: the button clips.
                FocusMark {
                    radius: 12
                    inside: true
                }
                // Space, Return and Enter send once when let go.
                KeyClick {
                    onClicked: {
                        if (sendButton.enabled_)
                            controller.submit()
                    }
                }

                // Disabled: the caption in the caption colour, the border faded.
                // The material takes a tint the caption reads on either way
                // (fading the whole button would take its letters down to
                // the box's colour).
                MaterialBackground {
                    blurStyle: 18
                    blur: 1
                    radius: 12
                    fill: Qt.rgba(root.colors.buttonColor.r, root.colors.buttonColor.g, root.colors.buttonColor.b, 0.16)
                    borderColor: Qt.rgba(root.colors.buttonColor.r, root.colors.buttonColor.g, root.colors.buttonColor.b,
                                         sendButton.disabledLook ? 0.36 : 1)
                    borderWidth: 0.44
                    // The caption, or the confirmation once sent.
                    contentColor: controller.isSubmitted ? root.colors.outboundText : caption.color
                }

                Text {
                    id: caption
                    objectName: "sendCaption"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 28)
                    visible: !controller.isSubmitted
                    text: controller.caption
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Math.floor(font.pixelSize * 0.65)
                    font: Fonts.system(Fonts.TextStyle.body, Fonts.Design.default_, Fonts.Weight.regular)
                    color: sendButton.disabledLook ? root.colors.captionText : root.colors.inboundText
                    // A fine dark edge under the letters.
                    readonly property var shadowStyle: ViewShadowStyles.make(Qt.rgba(0, 0, 0, 0.33), 0.3, 0.1, 0.1)
                    layer.enabled: caption.visible
                    layer.effect: Shadow {
                        style: caption.shadowStyle
                    }
                }

                Row {
                    id: confirmation
                    objectName: "confirmation"
                    anchors.centerIn: parent
                    spacing: 12
                    opacity: controller.isSubmitted ? 1 : 0
                    scale: controller.isSubmitted ? 1 : 0.1
                    visible: opacity > 0
                    Behavior on opacity { CurveAnimation { curve: root.spring } }
                    Behavior on scale { CurveAnimation { curve: root.spring } }

                    SymbolImage {
                        id: checkmark
                        anchors.verticalCenter: parent.verticalCenter
                        name: "calendar.badge.checkmark"
                        size: Math.round(Fonts.size(Fonts.TextStyle.headline) * 1.3)
                        color: SystemPalette_.color(SystemPalette_.Role.green, root.Environment.colorScheme)
                    }

                    Text {
                        objectName: "confirmationText"
                        anchors.verticalCenter: parent.verticalCenter
                        // Narrow enough that the row stays inside the button at the spring's peak.
                        width: Math.min(implicitWidth, Math.max(0, (sendButton.width - 28) / root.confirmationPeak
                                                                   - checkmark.width - 12))
                        wrapMode: Text.Wrap
                        text: controller.confirmationText
                        textFormat: Text.PlainText
                        font: Fonts.system(Fonts.TextStyle.headline, Fonts.Design.default_, Fonts.Weight.semibold)
                        color: root.colors.outboundText
                    }
                }

                MouseArea {
                    objectName: "sendArea"
                    anchors.fill: parent
                    enabled: sendButton.enabled_
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: controller.submit()
                }
            }
        }
    }
}
