import QtQuick
import QtQuick.Controls.Basic as Controls
import MivoraChat

// Debug screen: the pending local notification requests of a notification
// centre, one row each (title, subtitle, body, "id: " and the identifier).
// A row opens the editor; swiping it left offers Delete; the title bar reloads
// (Qt Quick has no pull-to-refresh), deletes all (after a confirmation) and
// adds. The screen reloads whenever it is shown.
//
//     LocalNotificationList { userNotificationCenter: someCentre }
Item {
    id: root

    property alias userNotificationCenter: listController.userNotificationCenter
    readonly property alias controller: listController
    readonly property alias list: list
    readonly property alias editorSheet: sheet
    readonly property alias deleteAllDialog: deleteAll
    readonly property int scheme: Environment.colorScheme
    // Its Controls draw in the scheme's colours, also when it is shown in a popup.
    onSchemeChanged: SystemPalette_.applyControls(root, root.scheme)

    implicitWidth: 390
    implicitHeight: 844

    // Opens the editor: for the request of `row`, or (row < 0) for a new one.
    function openEditor(row) {
        sheet.editedRow = row
        sheet.open()
    }

    LocalNotificationListController {
        id: listController
    }
    onVisibleChanged: if (visible) listController.reload()
    Component.onCompleted: {
        SystemPalette_.applyControls(root, root.scheme)
        if (visible)
            listController.reload()
    }
    Connections {
        target: listController
        function onUserNotificationCenterChanged() { listController.reload() }
    }

    // A grouped list: the page in the grouped background all the way down,
    // the rows raised on it.
    Rectangle {
        objectName: "page"
        anchors.fill: parent
        color: SystemPalette_.color(SystemPalette_.Role.groupedBackground, root.scheme)
    }

    Item {
        id: titleBar
        objectName: "titleBar"
        width: parent.width
        height: 44
        z: 1

        MaterialFill {
            anchors.fill: parent
            material: Ui.Material.bar
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            LogBarButton {
                objectName: "reload"
                symbol: "arrow.clockwise"
                onClicked: listController.reload()
            }
            LogBarButton {
                objectName: "deleteAll"
                symbol: "trash"
                color: SystemPalette_.color(SystemPalette_.Role.red, root.scheme)
                onClicked: deleteAll.open()
            }
            LogBarButton {
                objectName: "add"
                symbol: "plus"
                onClicked: root.openEditor(-1)
            }
        }
    }

    ListView {
        id: list
        objectName: "list"
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: listController.rows

        delegate: Controls.SwipeDelegate {
            id: row
            required property var modelData
            required property int index
            width: ListView.view.width
            padding: 12
            background: Rectangle {
                color: SystemPalette_.color(SystemPalette_.Role.secondaryGroupedBackground, root.scheme)
                Rectangle {
                    anchors.bottom: parent.bottom
                    x: 16
                    width: parent.width - 16
                    height: 1
                    color: SystemPalette_.color(SystemPalette_.Role.separator, root.scheme)
                }
            }
            contentItem: Item {
                implicitHeight: Math.max(texts.implicitHeight, idText.implicitHeight)
                Column {
                    id: texts
                    anchors.left: parent.left
                    anchors.right: idText.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        visible: text !== ""
                        width: parent.width
                        elide: Text.ElideRight
                        text: row.modelData.title
                        textFormat: Text.PlainText
                        font: Fonts.system(Fonts.TextStyle.title3, Fonts.Design.default_, Fonts.Weight.bold)
                        color: SystemPalette_.color(SystemPalette_.Role.label, root.scheme)
                    }
                    Text {
                        visible: text !== ""
                        width: parent.width
                        elide: Text.ElideRight
                        text: row.modelData.subtitle
                        textFormat: Text.PlainText
                        font: Fonts.system(Fonts.TextStyle.headline, Fonts.Design.default_, Fonts.Weight.bold)
                        color: SystemPalette_.color(SystemPalette_.Role.label, root.scheme)
                    }
                    Text {
                        visible: text !== ""
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: row.modelData.body
                        textFormat: Text.PlainText
                        font: Fonts.style(Fonts.TextStyle.caption)
                        color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, root.scheme)
                    }
                }
                Text {
                    id: idText
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "id: " + row.modelData.identifier
                    textFormat: Text.PlainText
                    font: Fonts.style(Fonts.TextStyle.caption)
                    color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, root.scheme)
                }
            }
            swipe.right: Rectangle {
                width: 88
                height: row.height
                anchors.right: parent.right
                color: SystemPalette_.color(SystemPalette_.Role.red, root.scheme)
                Text {
                    anchors.centerIn: parent
                    text: qsTr("Delete")
                    color: SystemPalette_.color(SystemPalette_.Role.white, root.scheme)
                    font: Fonts.style(Fonts.TextStyle.body)
                }
                TapHandler {
                    onTapped: listController.remove([row.index])
                }
            }
            onClicked: root.openEditor(row.index)
        }
    }

    ContentUnavailableView {
        objectName: "empty"
        anchors.centerIn: list
        width: list.width
        visible: listController.empty
        title: "No Pending Notifications"
        symbol: "bell.slash.fill"
        message: "You currently have no notifications scheduled."
        actionTitle: "+"
        action: function () { root.openEditor(-1) }
        Text {
            text: qsTr("Use the '+' button to add new notifications.")
            textFormat: Text.PlainText
            font: Fonts.style(Fonts.TextStyle.footnote)
            color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, root.scheme)
        }
    }

    Controls.Dialog {
        id: deleteAll
        objectName: "deleteAllDialog"
        anchors.centerIn: parent
        modal: true
        Component.onCompleted: PopupInputGuard.guard(deleteAll)
        title: qsTr("Do you really want to delete all notifications?")
        footer: Controls.DialogButtonBox {
            Controls.Button {
                objectName: "cancel"
                text: qsTr("Cancel")
                // Space, Return and Enter: down while held, clicked once when let go.
                KeyClick {}
                Controls.DialogButtonBox.buttonRole: Controls.DialogButtonBox.RejectRole
            }
            Controls.Button {
                objectName: "delete"
                text: qsTr("Delete")
                KeyClick {}
                Controls.DialogButtonBox.buttonRole: Controls.DialogButtonBox.DestructiveRole
                onClicked: {
                    listController.removeAll()
                    deleteAll.close()
                }
            }
        }
    }

    // The editor sheet, built anew for each opening.
    Controls.Popup {
        id: sheet
        objectName: "editorSheet"
        property int editedRow: -1
        readonly property Item editor: loader.item
        width: root.width
        height: root.height - 24
        y: 24
        modal: true
        Component.onCompleted: PopupInputGuard.guard(sheet)
        padding: 0
        onClosed: loader.active = false
        onAboutToShow: loader.active = true
        contentItem: Loader {
            id: loader
            active: false
            sourceComponent: LocalNotificationEditor {
                userNotificationCenter: listController.userNotificationCenter
                editedRequest: sheet.editedRow >= 0 ? listController.requestAt(sheet.editedRow) : undefined
                onSaved: {
                    sheet.close()
                    listController.reload()
                }
            }
        }
    }
}
