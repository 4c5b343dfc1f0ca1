import QtQuick
import QtQuick.Templates as T
import MivoraChat

// The picker of a PhotoPickerController as a sheet over the window: a grid of
// square thumbnails (videos as a symbol card), numbered selection marks, Cancel
// and Add. Escape or a press outside closes it and keeps the selection.
//
//     PhotoPickerController { id: picker; maxSelectionCount: 3 }
//     PhotoPickerSheet { controller: picker; parent: someItem }
T.Popup {
    id: sheet

    property PhotoPickerController controller
    readonly property PhotoPickerModel model: sheet.controller ? sheet.controller.model : null
    readonly property int scheme: sheet.parent ? sheet.parent.Environment.colorScheme : Ui.ColorScheme.light
    readonly property var window: sheet.parent ? sheet.parent.Window.window : null
    property int columns: 4
    readonly property real cell: Math.max(0, Math.floor(sheet.width / sheet.columns) - 2)
    readonly property alias grid: grid
    property string cancelTitle: StandardButtons.localizedTitle("Button.Cancel")
    property string addTitle: StandardButtons.localizedTitle("Button.Add")

    x: 0
    y: 40
    width: sheet.window ? sheet.window.width : 0
    height: sheet.window ? sheet.window.height - 40 : 0
    padding: 0
    modal: true
    focus: true
    dim: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    Component.onCompleted: PopupInputGuard.guard(sheet)
    // Closed by Escape, a press outside or from outside: a dismissal.
    onClosed: {
        if (sheet.model)
            sheet.model.dismiss()
    }

    Connections {
        target: sheet.controller
        function onIsPresentedChanged() {
            if (sheet.controller.isPresented)
                sheet.open()
            else
                sheet.close()
        }
    }

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.35)
    }

    background: Rectangle {
        height: parent.height + radius
        radius: 10
        color: SystemPalette_.color(sheet.scheme === Ui.ColorScheme.dark
                                    ? SystemPalette_.Role.secondaryBackground : SystemPalette_.Role.background,
                                    sheet.scheme)
    }

    contentItem: Item {
        Item {
            id: bar
            width: parent.width
            height: 48

            Text {
                id: cancelButton
                objectName: "cancelButton"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.cancelTitle
                textFormat: Text.PlainText
                font.pixelSize: 17
                color: SystemPalette_.color(SystemPalette_.Role.accent, sheet.scheme)
                TapHandler {
                    onTapped: if (sheet.model) sheet.model.cancel()
                }
            }
            Text {
                anchors.centerIn: parent
                text: sheet.model && sheet.model.selectedCount > 0
                      ? sheet.model.selectedCount + (sheet.model.selectionLimit > 0 ? " / " + sheet.model.selectionLimit : "")
                      : ""
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: SystemPalette_.primary(sheet.scheme)
            }
            Text {
                id: addButton
                objectName: "addButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                // A tap finishes a one-item picker: no Add there.
                visible: sheet.model !== null && sheet.model.selectionLimit !== 1
                enabled: sheet.model !== null && sheet.model.selectedCount > 0
                opacity: enabled ? 1 : 0.4
                text: sheet.addTitle
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: SystemPalette_.color(SystemPalette_.Role.accent, sheet.scheme)
                TapHandler {
                    onTapped: if (sheet.model) sheet.model.add()
                }
            }
        }

        // Nothing to pick: says so, and where the picker looked.
        ContentUnavailableView {
            objectName: "emptyLibrary"
            anchors.top: bar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: sheet.model !== null && !sheet.model.loading && grid.count === 0
            symbol: "photo.on.rectangle.angled"
            title: "No Photos or Videos"
            // Folder paths break at their separators only.
            message: sheet.model ? "There is nothing to pick. Pictures and videos are looked for in "
                                   + sheet.model.folders.map(folder => Fonts.pathText(folder)).join(", ") + "." : ""
            // The secondary colour, strong enough to read on the sheet (above 4.5:1).
            messageColor: {
                const secondary = SystemPalette_.secondary(sheet.scheme)
                return Qt.rgba(secondary.r, secondary.g, secondary.b, 0.8)
            }
        }

        GridView {
            id: grid
            objectName: "photoGrid"
            anchors.top: bar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            model: sheet.model
            cellWidth: sheet.width / sheet.columns
            cellHeight: sheet.cell + 2
            cacheBuffer: Math.max(0, sheet.cell * 4)
            boundsBehavior: Flickable.StopAtBounds

            delegate: Item {
                id: cellItem
                required property int index
                required property string thumbnail
                required property bool isVideo
                required property int selectionNumber
                required property string fileName
                width: sheet.cell
                height: sheet.cell

                Rectangle {
                    anchors.fill: parent
                    color: SystemPalette_.color(SystemPalette_.Role.fill, sheet.scheme)
                }
                Image {
                    id: thumb
                    objectName: "thumbnail"
                    // A file that does not decode comes as an empty picture.
                    readonly property bool failed: thumb.status === Image.Ready && thumb.implicitWidth <= 0
                    anchors.fill: parent
                    visible: !cellItem.isVideo
                    source: cellItem.thumbnail
                    sourceSize: Qt.size(sheet.cell, sheet.cell)
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    cache: false
                }
                SymbolImage {
                    objectName: "thumbnailFailed"
                    visible: !cellItem.isVideo && thumb.failed
                    anchors.centerIn: parent
                    name: "photo.fill"
                    size: sheet.cell / 3
                    color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, sheet.scheme)
                }
                SymbolImage {
                    visible: cellItem.isVideo
                    anchors.centerIn: parent
                    name: "film.fill"
                    size: sheet.cell / 3
                    color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, sheet.scheme)
                }
                Rectangle {
                    objectName: "selectionMark"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 6
                    width: 24
                    height: 24
                    radius: 12
                    border.width: 1.5
                    border.color: "white"
                    color: cellItem.selectionNumber > 0 ? SystemPalette_.color(SystemPalette_.Role.accent, sheet.scheme)
                                                        : Qt.rgba(0, 0, 0, 0.2)
                    Text {
                        anchors.centerIn: parent
                        visible: cellItem.selectionNumber > 0
                        text: cellItem.selectionNumber
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                }
                TapHandler {
                    onTapped: if (sheet.model) sheet.model.toggle(cellItem.index)
                }
            }
        }
    }
}
