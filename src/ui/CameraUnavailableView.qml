import QtQuick
import MivoraChat

// The sheet shown while the camera cannot be used: Cancel at the leading end
// of its bar, as the library's other sheets have, asks to close it
// (closeRequested); under it the empty state in the text font, whose button
// asks the camera screen to probe the camera again (retryRequested). The
// application's name is read once per process.
Item {
    id: root

    readonly property alias title: view.title
    readonly property alias message: view.message
    readonly property alias symbol: view.symbol
    readonly property alias actionButton: view.actionButton
    readonly property alias cancelButton: cancel

    signal retryRequested
    signal closeRequested

    implicitWidth: view.implicitWidth
    implicitHeight: bar.height + view.implicitHeight

    Item {
        id: bar
        width: parent.width
        height: 48

        StandardButton {
            id: cancel
            objectName: "cancelButton"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            type: Ui.StandardButtonType.cancel
            onClicked: root.closeRequested()
        }
    }

    ContentUnavailableView {
        id: view
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        design: Fonts.Design.default_
        title: "Camera not avaible"
        symbol: "questionmark.video"
        message: "Camera not avaible. Please go to Settings > " + StandardButtons.appName() + " > Camera"
        action: function () {
            root.retryRequested()
        }
    }
}
