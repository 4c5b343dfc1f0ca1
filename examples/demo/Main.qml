import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    width: 390
    height: 760
    visible: true
    title: "MivoraChat demo"

    readonly property var settings: chatClient.appSettings
    readonly property var mainPage: settings ? settings.modules.chat.corner.pager.mainPage : null

    Flickable {
        anchors.fill: parent
        contentHeight: content.height + 32
        Column {
            id: content
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 10

            Text {
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: !demoState.finished ? "Connecting…"
                    : demoState.failures === 0 ? "Connected"
                    : demoState.failures === demoState.loads.length ? "Not connected: every load failed"
                    : "Connected with errors: " + demoState.failures + " of " + demoState.loads.length
                      + " loads failed"
                font.pixelSize: 24
                font.bold: true
                color: !demoState.finished ? "#7f8c8d" : demoState.failures === 0 ? "#1e8449"
                     : demoState.failures === demoState.loads.length ? "#c0392b" : "#b9770e"
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: "MivoraChatSDK " + libraryVersion + " · " + demoState.serviceUrl
                color: "#7f8c8d"
            }
            // One line per load: its result, or its error text.
            Repeater {
                model: demoState.loads
                delegate: Text {
                    required property var modelData
                    width: content.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: (modelData.ok ? "✓ " : "✗ ") + modelData.name + ": " + modelData.text
                    color: modelData.ok ? "#1e8449" : "#c0392b"
                }
            }

            Text { text: "Widget settings"; font.pixelSize: 18; font.bold: true }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: !window.settings ? "—" : window.mainPage
                    ? "Welcome: " + window.mainPage.welcomeWidget.description
                      + "\nNew conversation: " + window.mainPage.newConversationWidget.description
                    : "loaded"
            }

            Text { text: "Sessions (" + chatClient.sessions.length + ")"; font.pixelSize: 18; font.bold: true }
            Repeater {
                model: chatClient.sessions
                delegate: Rectangle {
                    required property var modelData
                    width: content.width
                    height: sessionColumn.height + 16
                    radius: 10
                    color: "#eef2f7"
                    Column {
                        id: sessionColumn
                        x: 10
                        y: 8
                        width: parent.width - 20
                        Text {
                            textFormat: Text.PlainText
                            font.bold: true
                            text: modelData.theme.header + (modelData.active ? "  • active" : "")
                        }
                        Text {
                            width: parent.width
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            color: "#555"
                            text: modelData.message.msg.text || ""
                        }
                    }
                }
            }

            Text { text: "Threads (" + chatClient.threads.length + ")"; font.pixelSize: 18; font.bold: true }
            Repeater {
                model: chatClient.threads
                delegate: Text {
                    required property var modelData
                    textFormat: Text.PlainText
                    text: "• " + (modelData.name || modelData._id) + "  (" + modelData._id + ")"
                }
            }
        }
    }
}
