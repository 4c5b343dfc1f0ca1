import QtQuick
import MivoraChat

// A file attachment: a card (the document symbol of its extension, the name cut at
// the end, the size in KB at 13 thin rounded) in the tailed bubble, insets 8 above
// and below, 12 leading and 24 trailing when inbound, else 18 and 12. A tap fetches
// the file and hands it to quick look; meanwhile the card is dimmed, shimmers and
// takes no taps.
//     FileRow { attachment: slot.attachment; rowState: root.rowState }
AsyncButton {
    id: root

    property attachmentRef attachment
    property AttachmentRowState rowState
    readonly property int direction: root.rowState ? root.rowState.direction : ChatBubbleShape.Direction.inbound
    readonly property bool isInbound: root.direction === ChatBubbleShape.Direction.inbound
    readonly property alias entry: entry
    readonly property var colors: ChatThemeProvider.theme.messageColors
    readonly property color foreground: root.direction === ChatBubbleShape.Direction.outbound
                                        ? root.colors.inboundText : root.colors.outboundText
    readonly property real leadingInset: root.isInbound ? 12 : 18
    readonly property real trailingInset: root.isInbound ? 24 : 12
    readonly property font baseSizeFont: Fonts.system(Fonts.TextStyle.caption, Fonts.Design.rounded, Fonts.Weight.thin)

    action: function () { return entry.openPreview() }
    padding: 0

    AttachmentEntry {
        id: entry
        rowState: root.rowState
        attachment: root.attachment
    }

    label: Item {
        id: card
        objectName: "fileCard"
        // From the texts' natural widths: the column's own width follows the card's.
        // It takes the button's width (the column may give less), the name cut.
        width: root.width
        readonly property real naturalText: Math.max(Math.ceil(nameMetrics.advanceWidth), Math.ceil(size.implicitWidth))
        implicitWidth: symbol.width + row.spacing + card.naturalText + root.leadingInset + root.trailingInset
        implicitHeight: row.implicitHeight + 16

        BubbleBackground {
            anchors.fill: parent
            direction: root.direction
            fillColor: root.isInbound ? root.colors.inboundBackground : root.colors.outboundBackground
            strokeColor: root.colors.borderStroke
        }

        Row {
            id: row
            x: root.leadingInset
            y: 8
            width: Math.max(0, card.width - root.leadingInset - root.trailingInset)
            spacing: 8

            SymbolImage {
                id: symbol
                objectName: "fileSymbol"
                anchors.verticalCenter: parent.verticalCenter
                name: entry.symbol !== "" ? entry.symbol : "folder.badge.questionmark"
                color: root.foreground
                opacity: 0.88
                size: Fonts.size(Fonts.TextStyle.title3)
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(card.naturalText, Math.max(0, row.width - symbol.width - row.spacing))
                spacing: 2

                Text {
                    id: name
                    objectName: "fileName"
                    width: parent.width
                    // Keeps its line when there is no name.
                    text: entry.title
                    font: Fonts.style(Fonts.TextStyle.headline)
                    color: root.foreground
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    height: Math.max(implicitHeight, fontInfo.pixelSize * 1.2)
                }
                TextMetrics {
                    id: nameMetrics
                    font: name.font
                    text: name.text
                }
                Text {
                    id: size
                    objectName: "fileSize"
                    text: entry.sizeText
                    font: Qt.font({ family: root.baseSizeFont.family, pixelSize: 13, weight: Font.Thin })
                    color: root.foreground
                }
            }
        }
    }

    Component.onCompleted: entry.appeared()
}
