import QtQuick
import QtQuick.Controls
import MivoraChat

// The library's root view, with the host's theme and one host item in its bar:
// the connection state.
ApplicationWindow {
    id: window
    width: 390
    height: 760
    visible: true
    title: "MivoraChat demo"

    readonly property alias entry: entry

    MivoraContentView {
        id: entry
        anchors.fill: parent
        theme: chatTheme
        toolbarPlacement: "trailing"
        toolbar: Component {
            Text {
                objectName: "connectionState"
                textFormat: Text.PlainText
                // The latest load's outcome, once the first three are done.
                text: !demoState.finished ? "…" : demoState.online ? "● онлайн" : "● нет связи"
                font.pixelSize: 13
                color: !demoState.finished ? "#7f8c8d" : demoState.online ? "#1e8449" : "#c0392b"
            }
        }
    }
}
