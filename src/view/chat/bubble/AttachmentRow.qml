import QtQuick
import MivoraChat

// The attachments of one message: a column as wide as its widest entry, on the
// sender's side (leading for outbound, else trailing) like a text bubble, with one
// entry per attachment in the message's order, each centred in the column, drawn by
// the row of its kind and clipped to its box.
// The state that outlives this delegate (the message and list as first given,
// following a list replaced in place, the video player, the location text and flag) is the AttachmentRowState kept in
// `stateStore`. Give it the width the entries may take.
//     AttachmentRow { width: column.width; message: entry; direction: model.direction; stateStore: bubbleState }
Item {
    id: root

    property chatMessage message
    property int direction: ChatBubbleShape.Direction.inbound
    property BubbleStateStore stateStore
    readonly property AttachmentRowState rowState: rowModel.state
    readonly property alias entries: entries

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    // The message's attachments changed in place: the entries follow.
    function refresh() { rowModel.refresh() }

    AttachmentRowModel {
        id: rowModel
        stateStore: root.stateStore
        message: root.message
        direction: root.direction
    }

    Column {
        id: column
        width: root.width
        spacing: 8
        // The column's own box: its widest entry, on the sender's side.
        readonly property real boxWidth: Math.min(column.implicitWidth, column.width)
        readonly property real boxX: root.direction === ChatBubbleShape.Direction.outbound ? 0
                                                                                           : column.width - column.boxWidth

        Repeater {
            id: entries
            // Made again when the list is replaced.
            model: root.rowState ? root.rowState.entries : []

            Item {
                id: slot
                required property int index
                required property var modelData
                readonly property attachmentRef attachment: slot.modelData
                readonly property Item row: loader.item

                objectName: "attachmentEntry"
                x: column.boxX + (column.boxWidth - slot.width) / 2
                width: Math.min(loader.implicitWidth, column.width)
                height: loader.implicitHeight
                clip: true

                Loader {
                    id: loader
                    width: slot.width
                    height: slot.height
                    sourceComponent: {
                        switch (slot.attachment.kind) {
                        case 0: return imageEntry
                        case 1: return fileEntry
                        case 2: return videoEntry
                        case 3: return locationEntry
                        case 4: return contactEntry
                        case 5: return productEntry
                        }
                        return null
                    }
                }

                // The rows by kind; each reads `slot.attachment`, `root.rowState` and
                // `column.width` (the width it may take).
                Component {
                    id: imageEntry
                    ImageRow {
                        attachment: slot.attachment
                        rowState: root.rowState
                    }
                }
                Component {
                    id: fileEntry
                    FileRow {
                        attachment: slot.attachment
                        rowState: root.rowState
                    }
                }
                Component {
                    id: videoEntry
                    VideoRow {
                        attachment: slot.attachment
                        rowState: root.rowState
                    }
                }
                Component {
                    id: locationEntry
                    LocationRow {
                        attachment: slot.attachment
                        rowState: root.rowState
                    }
                }
                Component {
                    id: contactEntry
                    ContactRow {
                        attachment: slot.attachment
                        rowState: root.rowState
                    }
                }
                Component {
                    id: productEntry
                    ProductRow {
                        attachment: slot.attachment
                        rowState: root.rowState
                    }
                }
            }
        }
    }

    Component.onCompleted: {
        if (root.rowState && root.rowState.count > 0)
            root.rowState.logAppeared()
    }
}
