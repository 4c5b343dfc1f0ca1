import QtQuick
import MivoraChat

// The full-width typing row under the message list. It reads `chatModel`'s
// `typingEvent` ({} for none) and shows a centred TypingIndicator while the
// event names an originator; when the event's timeout has run out it clears
// the event through `chatModel.clearTypingEvent()`. The list places it last.
//     TypingRaw { width: list.width; chatModel: chatView.chatModel }
Item {
    id: root

    // The chat state (ChatModel), or anything with `typingEvent` and `clearTypingEvent()`.
    property QtObject chatModel
    readonly property alias controller: rawController
    readonly property Item indicator: slot.item

    implicitWidth: slot.item ? slot.item.implicitWidth : 0
    implicitHeight: slot.item ? slot.item.implicitHeight : 0

    TypingRawController {
        id: rawController
        typingEvent: root.chatModel && root.chatModel.typingEvent ? root.chatModel.typingEvent : ({})
        onExpired: {
            if (root.chatModel)
                root.chatModel.clearTypingEvent()
        }
    }

    Loader {
        id: slot
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        active: rawController.shown
        sourceComponent: TypingIndicator {
            text: rawController.originator
            maximumWidth: root.width > 0 ? root.width : Infinity
        }
    }
}
