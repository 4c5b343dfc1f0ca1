import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Dialogs.quickimpl as DialogsImpl
import QtQuick.Templates as T

// Lays out the rows of the file dialog Qt Quick draws itself (where the
// platform offers none) so that a file's size and date never overlap: the date
// sits at the row's trailing edge when there is room beside the size, else just
// after it, cut at the row's edge. The dialog's own rows place the date by the
// width of its filter box, over the size in a narrow window.
//     FileDialogRows { dialog: fileDialog }
Item {
    id: root

    // The FileDialog whose rows are laid out.
    property var dialog
    // The drawn dialog, which the rows tell of a picked file.
    property var drawnDialog: null

    visible: false

    Connections {
        target: root.dialog
        function onVisibleChanged() {
            if (root.dialog.visible)
                Qt.callLater(root.adopt)
        }
    }

    function findList(item) {
        if (!item)
            return null
        if (item.objectName === "fileDialogListView")
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = root.findList(item.children[i])
            if (found)
                return found
        }
        return null
    }

    // Gives the dialog's list these rows, once it has one of its own to learn
    // the drawn dialog from (an empty folder waits for its first row).
    function adopt() {
        const list = root.findList(T.Overlay.overlay)
        if (!list || list.delegate === row)
            return
        const first = list.itemAtIndex(0)
        if (!first) {
            list.countChanged.connect(root.adopt)
            return
        }
        list.countChanged.disconnect(root.adopt)
        root.drawnDialog = first.dialog
        list.delegate = row
    }

    Component {
        id: row

        DialogsImpl.FileDialogDelegate {
            id: control

            required property int index
            required property string fileName
            required property url fileUrl
            required property int fileSize
            required property date fileModified
            required property bool fileIsDir

            objectName: "fileDialogDelegate" + index
            width: ListView.view.width
            highlighted: ListView.isCurrentItem
            dialog: root.drawnDialog
            file: fileUrl

            implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                    implicitContentWidth + leftPadding + rightPadding)
            implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                     implicitContentHeight + topPadding + bottomPadding)
            padding: 12
            spacing: 8
            topPadding: 0
            bottomPadding: 0

            icon.width: 16
            icon.height: 16
            // The text colour also when picked: the picked row's fill is only
            // lightly tinted, where the highlighted text's white would not read.
            icon.color: palette.text
            icon.source: "qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/images/"
                         + (fileIsDir ? "folder" : "file") + "-icon-round.png"

            contentItem: Item {
                implicitWidth: column.implicitWidth
                implicitHeight: column.implicitHeight

                Column {
                    id: column
                    width: parent.width
                    y: (parent.height - height) / 2

                    Row {
                        spacing: control.spacing
                        width: parent.width

                        IconImage {
                            id: iconImage
                            source: control.icon.source
                            sourceSize: Qt.size(control.icon.width, control.icon.height)
                            width: control.icon.width
                            height: control.icon.height
                            color: control.icon.color
                            y: (parent.height - height) / 2
                        }
                        Label {
                            width: Math.min(implicitWidth, parent.width - iconImage.width - parent.spacing)
                            text: control.fileName
                            elide: Text.ElideMiddle
                            color: control.icon.color
                            y: (parent.height - height) / 2
                        }
                    }

                    Item {
                        x: iconImage.width + control.spacing
                        width: parent.width - x
                        implicitHeight: Math.max(size.implicitHeight, date.implicitHeight)

                        Label {
                            id: size
                            objectName: "fileSize"
                            text: control.locale.formattedDataSize(control.fileSize)
                            font.pixelSize: control.font.pixelSize * 0.75
                            color: control.icon.color
                        }
                        Label {
                            id: date
                            objectName: "fileDate"
                            x: Math.max(size.width + 12, parent.width - implicitWidth)
                            width: Math.max(0, Math.min(implicitWidth, parent.width - x))
                            text: Qt.formatDateTime(control.fileModified)
                            elide: Text.ElideRight
                            font.pixelSize: control.font.pixelSize * 0.75
                            color: control.icon.color
                        }
                    }
                }
            }

            background: Rectangle {
                implicitWidth: 100
                implicitHeight: 40
                visible: control.down || control.highlighted || control.visualFocus
                color: Color.blend(control.down ? control.palette.midlight : control.palette.light,
                                   control.palette.highlight, control.highlighted ? 0.15 : 0.0)
            }
        }
    }
}
