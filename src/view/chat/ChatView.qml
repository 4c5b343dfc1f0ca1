import QtQuick
import MivoraChat

// The chat screen of one session or new conversation: its header in the
// navigation bar over the session's description, and its own chat state
// (`chatModel`), made from `value` (a Session or ChatThread) when the page is.
Item {
    id: chatView

    property var value
    // The MivoraContentController that turns the value into the screen's arguments.
    property var controller
    readonly property var arguments: chatView.controller ? chatView.controller.arguments(chatView.value) : ({})
    readonly property string title: chatView.arguments.header !== undefined ? chatView.arguments.header : ""
    readonly property QtObject chatModel: chatView.controller ? chatView.controller.makeChatModel(chatView.value, chatView)
                                                              : null
    readonly property int scheme: chatView.Environment.colorScheme

    PatternBackground {
        anchors.fill: parent
    }

    Text {
        objectName: "chatDescription"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        text: chatView.arguments.description !== undefined ? chatView.arguments.description : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 4
        elide: Text.ElideRight
        font: Fonts.style(Fonts.TextStyle.footnote)
        color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, chatView.scheme)
    }
}
