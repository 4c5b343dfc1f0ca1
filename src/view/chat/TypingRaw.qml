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
    // 1 while the indicator shows; springs to 0 as its timeout clears it, the
    // row closing and the capsule fading with it (the spring overshoots: kept
    // at 0 and above).
    property real presence: 1
    readonly property bool leaving: leave.running
    // The originator the leaving indicator keeps showing.
    property string leavingText

    implicitWidth: slot.item ? slot.item.implicitWidth : 0
    implicitHeight: slot.item ? slot.item.implicitHeight * Math.max(0, root.presence) : 0

    TypingRawController {
        id: rawController
        typingEvent: root.chatModel && root.chatModel.typingEvent ? root.chatModel.typingEvent : ({})
        onExpired: {
            root.leavingText = rawController.originator
            leave.start()
            if (root.chatModel)
                root.chatModel.clearTypingEvent()
        }
        onTypingEventChanged: {
            // A new event while leaving: the indicator stays.
            if (rawController.shown && leave.running) {
                leave.stop()
                root.presence = 1
            }
        }
    }

    CurveAnimation {
        id: leave
        target: root
        property: "presence"
        from: 1
        to: 0
        curve: Animations.spring(0.5, 0.7)
        onFinished: root.presence = 1
    }

    Loader {
        id: slot
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        active: rawController.shown || leave.running
        opacity: Math.min(1, Math.max(0, root.presence))
        sourceComponent: TypingIndicator {
            text: rawController.shown ? rawController.originator : root.leavingText
            maximumWidth: root.width > 0 ? root.width : Infinity
        }
    }
}
