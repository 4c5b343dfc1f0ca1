import QtQuick
import MivoraChat

// A short notice laid over the content: show() fades it in, and it fades out
// again `duration` ms later (a show() meanwhile starts that time anew). It
// takes no input: presses reach what lies beneath.
//
//     Toast {
//         anchors.bottom: parent.bottom; anchors.horizontalCenter: parent.horizontalCenter
//         maximumWidth: parent.width - 32
//         text: "Could not reload"
//     }
//     ... onFailed: toast.show()
Item {
    id: root

    property string text
    property real maximumWidth: 320
    property int duration: 4000
    readonly property bool shown: hold.running
    readonly property int scheme: root.Environment.colorScheme

    function show() {
        hold.restart()
    }

    implicitWidth: Math.min(label.implicitWidth, root.maximumWidth)
    implicitHeight: label.implicitHeight
    opacity: hold.running ? 1 : 0
    visible: opacity > 0
    Accessible.role: Accessible.AlertMessage
    Accessible.name: root.text

    Behavior on opacity {
        CurveAnimation {
            curve: Animations.spring(0.35, 1.0)
        }
    }

    Timer {
        id: hold
        interval: root.duration
    }

    Rectangle {
        anchors.fill: parent
        radius: Math.min(height / 2, 18)
        color: Qt.alpha(SystemPalette_.primary(root.scheme), 0.9)
    }

    Text {
        id: label
        objectName: "toastText"
        width: root.width
        leftPadding: 16
        rightPadding: 16
        topPadding: 10
        bottomPadding: 10
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font: Fonts.style(Fonts.TextStyle.subheadline)
        color: SystemPalette_.color(SystemPalette_.Role.background, root.scheme)
    }
}
