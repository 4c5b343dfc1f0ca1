import QtQuick
import MivoraChat

// The library's header for a channel list's screen: the page puts
// DefaultChatChannelListHeader (the title verbatim, headline) into the bar's
// centre slot. Used as a stack's page around the list:
//     NBNavigationStack {
//         root: Component {
//             DefaultChannelListHeaderModifier {
//                 title: "Chats"
//                 ListView { anchors.fill: parent; ... }
//             }
//         }
//     }
ChannelListHeaderViewModifier {
    id: modifier

    barCentre: Component {
        DefaultChatChannelListHeader {
            title: modifier.title
        }
    }
}
