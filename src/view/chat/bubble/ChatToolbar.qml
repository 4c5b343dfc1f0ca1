import QtQuick
import MivoraChat

// A chat screen's toolbar content over one ChatToolbarController of the screen's
// chat state: `leading` is the header (symbol, title, connection status) and
// `trailing` the debug menu. A chat page hands them to its navigation bar, whose
// slots take Components from the current page:
//     ChatToolbar { id: toolbar; model: chatView.chatModel }   // a ChatModel
//     readonly property Component barLeading: toolbar.leading
//     readonly property Component barTrailing: toolbar.trailing
QtObject {
    id: toolbar

    // The chat screen's ChatModel.
    property QtObject model
    readonly property ChatToolbarController controller: ChatToolbarController {
        model: toolbar.model
    }
    readonly property Component leading: Component {
        ChatToolbarHeader {
            objectName: "chatHeader"
            controller: toolbar.controller
        }
    }
    readonly property Component trailing: Component {
        Row {
            ChatDebugMenu {
                objectName: "chatDebugMenu"
                controller: toolbar.controller
            }
        }
    }
}
