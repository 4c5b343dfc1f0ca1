import QtQuick
import QtQuick.Controls.Basic as Basic
import Qt5Compat.GraphicalEffects
import MivoraChat

// The delivery mark after a message's time, 13 pixels square: a spinner in the
// primary colour while sending, "Tick" in the caption colour once sent,
// "DoubleTick" in the primary colour once read, and for an error a button with the
// "exclamationmark.circle.fill" symbol: each tap logs the event the message's
// error status carries on the UI logger, then sends `errorTapped`.
Item {
    id: root

    // "sending", "sent", "read" or "error".
    property string status
    // The message whose error a tap logs.
    property chatMessage message
    readonly property var theme: ChatThemeProvider.theme

    signal errorTapped

    implicitWidth: 13
    implicitHeight: 13

    Basic.BusyIndicator {
        objectName: "spinner"
        anchors.fill: parent
        visible: root.status === "sending"
        running: visible
        padding: 0
        palette.dark: root.theme.generalColors.primaryColor
    }

    Image {
        id: tick
        objectName: "tick"
        anchors.fill: parent
        visible: false
        source: root.status === "read" ? BubbleText.imageUrl("DoubleTick")
              : root.status === "sent" ? BubbleText.imageUrl("Tick") : ""
        sourceSize: Qt.size(13, 13)
        fillMode: Image.Stretch
        smooth: true
    }
    ColorOverlay {
        objectName: "tickColour"
        anchors.fill: parent
        visible: root.status === "read" || root.status === "sent"
        source: tick
        color: root.status === "read" ? root.theme.generalColors.primaryColor : root.theme.messageColors.captionText
    }

    function pressError() {
        BubbleText.logStatusError(root.message)
        root.errorTapped()
    }

    MouseArea {
        objectName: "errorButton"
        anchors.fill: parent
        visible: root.status === "error"
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: "exclamationmark.circle.fill"
        onClicked: root.pressError()

        FocusMark {
            radius: height / 2
        }
        // Space, Return and Enter press it once when let go.
        KeyClick {
            onClicked: root.pressError()
        }

        SymbolImage {
            anchors.fill: parent
            name: "exclamationmark.circle.fill"
            size: 13
            multicolor: true
            opacity: parent.pressed ? 0.5 : 1
        }
    }
}
