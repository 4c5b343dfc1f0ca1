import QtQuick
import MivoraChat

// The text of one message on its bubble background: inline Markdown (all else
// escaped, spaces and line breaks kept), padded 6/18, at least 55×34, wrapping at
// the width the row is given (widthWithin() sizes it to its widest line), never
// truncated. Colours by direction: the theme
// names messages from the user's side, so an outbound bubble takes inboundText on
// outboundBackground and an inbound one outboundText on inboundBackground. A
// general row sits on outboundBackground and so takes its text colour,
// inboundText. Links open through Environment.openUrl.
//     TextRow { text: "Hi *there*"; direction: ChatBubbleShape.Direction.inbound; width: widthWithin(300) }
Item {
    id: root

    property string text
    property int direction: ChatBubbleShape.Direction.inbound
    property bool pre
    property bool next
    property font font: Fonts.system(Fonts.TextStyle.body, Fonts.Design.default_, Fonts.Weight.regular)
    readonly property alias label: body.label
    readonly property alias background: background
    readonly property var colors: ChatThemeProvider.theme.messageColors
    readonly property bool isInbound: root.direction === ChatBubbleShape.Direction.inbound
    readonly property real inset: background.horizontalInset

    implicitWidth: Math.max(55, Math.ceil(body.implicitWidth) + 36) + 2 * root.inset

    // The row's width within `maximum`: a text that wraps there takes the
    // width of its widest line, not the whole of `maximum`.
    function widthWithin(maximum) {
        if (root.implicitWidth <= maximum)
            return root.implicitWidth
        const wrapped = Fonts.wrappedWidth(body.label.text, Math.max(0, maximum - 2 * root.inset - 36),
                                           body.label.font, body.label.textFormat === Text.RichText)
        return Math.min(maximum, Math.max(55, wrapped + 36) + 2 * root.inset)
    }
    implicitHeight: Math.max(34, Math.ceil(body.implicitHeight) + 12)

    BubbleBackground {
        id: background
        anchors.fill: parent
        direction: root.direction
        pre: root.pre
        next: root.next
        fillColor: root.isInbound ? root.colors.inboundBackground : root.colors.outboundBackground
        strokeColor: root.colors.borderStroke
    }

    RedactableText {
        id: body
        readonly property real available: Math.max(0, root.width - 2 * root.inset - 36)
        width: Math.min(Math.ceil(body.label.implicitWidth), body.available)
        height: body.label.implicitHeight
        x: root.isInbound ? root.width - root.inset - 18 - body.width : root.inset + 18
        y: Math.max(6, (root.height - body.height) / 2)
        // Rich text lays out no lines one by one: the bars measure the plain text.
        label.text: body.redacted ? BubbleText.plainText(root.text) : BubbleText.html(root.text)
        label.textFormat: body.redacted ? Text.PlainText : Text.RichText
        label.wrapMode: Text.Wrap
        label.horizontalAlignment: Text.AlignLeft
        label.font: root.font
        label.color: root.direction === ChatBubbleShape.Direction.inbound ? root.colors.outboundText
                                                                          : root.colors.inboundText
        label.linkColor: ChatThemeProvider.theme.generalColors.primaryColor
    }

    Connections {
        target: body.label
        function onLinkActivated(link) {
            root.Environment.openUrl(link)
        }
    }
}
