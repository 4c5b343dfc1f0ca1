import QtQuick
import MivoraChat

// The centred title of a channel list's bar: the text exactly as given, in the
// headline font.
//     DefaultChatChannelListHeader { title: "Chats" }
Text {
    id: root

    property string title

    objectName: "channelListTitle"
    text: root.title
    textFormat: Text.PlainText
    elide: Text.ElideRight
    font: Fonts.style(Fonts.TextStyle.headline)
    color: SystemPalette_.color(SystemPalette_.Role.label, root.Environment.colorScheme)
}
