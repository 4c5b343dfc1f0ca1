import QtQuick
import MivoraChat

// One message on the sender's side: its text row (grouped by `pre` and `next`) and,
// as the caption rule decides, its caption. Give it the list's width. The side is
// fixed by the first message; call model.refresh() after the message changed in
// place (a new status).
//     ChatBubble { width: list.width; message: entry; pre: previous; next: following }
Item {
    id: root

    property chatMessage message
    property chatMessage pre
    property chatMessage next
    property bool showActionButtons: true
    // The screen's BubbleStateStore, where state that outlives this delegate lives.
    property BubbleStateStore stateStore
    readonly property alias model: model
    readonly property alias textRow: textRow
    readonly property alias caption: caption
    // The AttachmentRow, when the message has attachments.
    readonly property Item attachmentRow: attachments.item
    readonly property int direction: model.direction
    readonly property bool isOutbound: root.direction === ChatBubbleShape.Direction.outbound
    readonly property bool isInbound: root.direction === ChatBubbleShape.Direction.inbound
    // 8 on the sender's side and 30 on the other; 38 trailing for general messages.
    readonly property real leadingPadding: root.isOutbound ? 8 : root.isInbound ? 30 : 0
    readonly property real trailingPadding: root.isOutbound ? 30 : root.isInbound ? 8 : 38

    implicitWidth: textRow.implicitWidth + root.leadingPadding + root.trailingPadding
    // Known as soon as the message or its neighbours change (the column settles
    // only at the next polish): text row, attachment rows and caption, 6 apart.
    implicitHeight: {
        const shown = [bubbleRow.height, attachments.active ? attachments.height : 0,
                       model.captionKind !== 0 ? captionSlot.height : 0].filter(height => height > 0)
        return shown.reduce((sum, height) => sum + height, 0) + Math.max(0, shown.length - 1) * column.spacing
    }

    ChatBubbleModel {
        id: model
        message: root.message
        pre: root.pre
        next: root.next
        showActionButtons: root.showActionButtons
        stateStore: root.stateStore
        // A change in place (a new status) reaches the caption's read flag too.
        onChanged: caption.model.refresh()
    }

    Column {
        id: column
        objectName: "bubbleColumn"
        x: root.leadingPadding
        width: Math.max(0, root.width - root.leadingPadding - root.trailingPadding)
        spacing: 6

        Item {
            id: bubbleRow
            objectName: "bubbleRow"
            width: parent.width
            height: textRow.visible ? textRow.height : 0

            TextRow {
                id: textRow
                visible: model.hasText
                width: textRow.widthWithin(parent.width)
                height: implicitHeight
                x: root.isOutbound ? 0 : parent.width - width
                text: model.text
                direction: model.direction
                pre: model.textPre
                next: model.textNext
            }
        }

        Loader {
            id: attachments
            objectName: "attachmentRowSlot"
            active: model.hasAttachments
            visible: attachments.active
            width: parent.width
            sourceComponent: Component {
                AttachmentRow {
                    width: column.width
                    message: root.message
                    direction: model.direction
                    stateStore: root.stateStore
                }
            }
        }

        // Full caption: padded 6 on the sides and below; the time-less one on the
        // sides. It lies under the row, not inside its paddings: over the bubble's
        // whole width.
        Item {
            id: captionSlot
            objectName: "captionSlot"
            visible: model.captionKind !== 0
            x: -root.leadingPadding
            width: root.width
            height: caption.implicitHeight + (model.captionKind === 1 ? 6 : 0)

            Caption {
                id: caption
                x: 6
                width: parent.width - 12
                message: root.message
                time: model.time
            }
        }
    }
}
