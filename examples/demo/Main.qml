import QtQuick
import QtQuick.Controls

ApplicationWindow {
    width: 390
    height: 700
    visible: true
    title: "MivoraChat demo"

    Column {
        anchors.centerIn: parent
        spacing: 12

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: demoStatus.state === "connected" ? "✓ Connected" : demoStatus.state === "failed" ? "Not connected" : "Connecting…"
            font.pixelSize: 26
            color: demoStatus.state === "failed" ? "#c0392b" : "#1e8449"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 340
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: demoStatus.detail
            font.pixelSize: 15
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: "MivoraChatSDK " + libraryVersion
            color: "#7f8c8d"
        }
    }
}
