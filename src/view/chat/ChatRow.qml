import QtQuick
import MivoraChat

// One row of the chat screen's list (a ChatRowsModel row): its day chip, the
// view of the event it carries, its bubble (none when it repeats the postback
// before it), its attachment rows and, under the newest message of its
// direction, its server buttons. Bound to its message by `mid`: whatever row
// number the message has now, the row reads and writes that message.
Item {
    id: row

    required property string mid
    required property chatMessage message
    required property chatMessage pre
    required property chatMessage next
    required property bool showDayChip
    required property string dayText
    required property bool hidden
    required property bool showButtons
    required property string eventKind
    required property string statusText
    required property string type
    required property var event
    required property var buttons
    required property var attachments
    // The fields a change in place may touch: the bubble reads them again.
    required property var text
    required property var status
    required property bool triggerRedraw

    // The screen's ChatScreenController (state store, writes by mid).
    property ChatScreenController screen
    property chatMessage none
    readonly property var colors: ChatThemeProvider.theme.messageColors
    readonly property alias bubble: bubble
    // The event views by eventKind; a new kind is one line here.
    readonly property var eventRows: ({
            "debug": debugRow,
            "form": formRow,
            "rate": rateRow,
            "status": statusRow,
            "system": systemRow
        })
    readonly property var eventBody: row.event ? (row.event.event || row.event.action || ({})) : ({})

    // Known as soon as the row's data changes: the column itself settles only at
    // the next polish, and a row the list is moving aside by then keeps the
    // place it had at its old height (a gap when it shrank). Zero-height items
    // take no place and no spacing, as in the column.
    implicitHeight: {
        const shown = [dayChip.height, eventSlot.height, bubble.height, buttonsFlow.height].filter(height => height > 0)
        return shown.reduce((sum, height) => sum + height, 0) + Math.max(0, shown.length - 1) * column.spacing
    }
    transformOrigin: row.type === "outbound" ? Item.BottomLeft : row.type === "inbound" ? Item.BottomRight
                                                                                       : Item.Bottom
    // The list's insertion moves the row in from its own edge: where it starts
    // (entryX, entryY) and how far it still is from its place (slideX, slideY).
    readonly property real entryX: row.type === "general" ? 0
                                   : (row.type === "outbound") !== row.LayoutMirroring.enabled ? -row.width
                                                                                                : row.width
    readonly property real entryY: row.type === "general" ? row.height : 0
    property real slideX: 0
    property real slideY: 0
    // That way in while it runs (the list makes it, see ChatView).
    property Animation entry: null
    // Laid out at its first height when made: a later change of its height
    // comes after the list has placed it.
    property bool measured: false
    transform: Translate {
        x: row.slideX
        y: row.slideY
    }

    // The list measures a row as soon as it is made: laid out now, at its
    // full height, rather than in the next frame's polish pass.
    Component.onCompleted: {
        if (row.screen)
            row.screen.layOutRow(row)
        row.measured = true
    }
    onTextChanged: bubble.model.refresh()
    onStatusChanged: {
        bubble.model.refresh()
        if (bubble.attachmentRow)
            bubble.attachmentRow.refresh()
    }
    onTriggerRedrawChanged: bubble.model.refresh()
    // An own file's upload answered: the server's copy in place of the picked one.
    onAttachmentsChanged: {
        bubble.model.refresh()
        if (bubble.attachmentRow)
            bubble.attachmentRow.refresh()
    }

    Column {
        id: column
        width: row.width
        spacing: 4

        Item {
            id: dayChip
            objectName: "dayChip"
            visible: row.showDayChip
            width: parent.width
            height: visible ? chip.height + 6 : 0

            Item {
                id: chip
                y: 6
                anchors.horizontalCenter: parent.horizontalCenter
                width: chipText.implicitWidth + 16
                height: Math.max(14, chipText.implicitHeight + 6)

                MaterialBackground {
                    blurStyle: 18
                    blur: 1
                    radius: height / 2
                    fill: Qt.alpha(row.colors.buttonColor, 0.3)
                    borderColor: Qt.alpha(row.colors.buttonColor, 0.666)
                    borderWidth: 0.33
                    contentColor: chipText.color
                }

                CapsuleText {
                    id: chipText
                    objectName: "dayChipText"
                    anchors.centerIn: parent
                    text: row.dayText
                    color: "white"
                    font: Fonts.system(Fonts.TextStyle.caption, Fonts.Design.default_, Fonts.Weight.regular)
                }
            }
        }

        Loader {
            id: eventSlot
            objectName: "eventSlot"
            width: parent.width
            active: row.eventKind !== "" && row.eventRows[row.eventKind] !== undefined
            visible: active
            sourceComponent: active ? row.eventRows[row.eventKind] : null
        }

        ChatBubble {
            id: bubble
            objectName: "bubble"
            visible: !row.hidden
            width: parent.width
            height: visible ? implicitHeight : 0
            message: row.message
            pre: row.eventKind !== "" ? row.none : row.pre
            next: row.next
            stateStore: row.screen ? row.screen.bubbleState : null
        }

        FlowLayout {
            id: buttonsFlow
            objectName: "buttons"
            visible: row.showButtons
            x: 6
            width: parent.width - 12
            height: visible ? implicitHeight : 0
            mode: FlowLayout.Mode.scrollable
            itemSpacing: 3
            model: row.showButtons ? row.buttons : []
            delegate: RowButton {
                required property var modelData
                maximumWidth: row.width - 24
                type: modelData.type
                value: modelData.value
                caption: modelData.caption
                urlTarget: modelData.urlTarget
            }
        }
    }

    // A debug event: the dump of its fields, drawn as it is (no card), and
    // written nowhere else.
    Component {
        id: debugRow
        DumpView {
            objectName: "debugDump"
            width: row.width
            object: debugModel.dump

            DebugBubbleModel {
                id: debugModel
                event: row.eventBody
            }
        }
    }

    Component {
        id: rateRow
        RateEventBubble {
            width: row.width
            eventId: row.eventBody.eventId !== undefined ? row.eventBody.eventId : ""
            agentId: row.eventBody.agentId
            dt: row.eventBody.dt
            originator: row.eventBody.originator
            stateStore: row.screen ? row.screen.bubbleState : null
        }
    }

    Component {
        id: formRow
        FormBubble {
            width: row.width
            message: row.message
            stateStore: row.screen ? row.screen.bubbleState : null
        }
    }

    Component {
        id: systemRow
        EventBubble {
            width: row.width
            message: row.message
        }
    }

    Component {
        id: statusRow
        StatusRow {
            objectName: "statusRow"
            width: row.width
            text: row.statusText
        }
    }
}
