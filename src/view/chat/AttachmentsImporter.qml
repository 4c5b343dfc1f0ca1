import QtQuick
import QtQuick.Dialogs
import QtQuick.Templates as T
import MivoraChat

// The chat screen's attach flow, laid over the screen: while `isPresented`
// (the composer's attach flag) is true, an action sheet offers the photo
// library, the camera and a file; the picked item is stored and handed to
// `draft` (a ChatDraft), which uploads and sends it. Escape, a press outside
// or Cancel close the sheet.
//
//     AttachmentsImporter { id: importer; draft: chatDraft }
//     ... attachButton.onClicked: importer.isPresented = true
Item {
    id: root

    property ChatDraft draft
    property bool isPresented: false
    // The photo library's folders; empty for the user's own.
    property alias libraryRoots: picker.libraryRoots
    readonly property alias controller: controller
    readonly property alias menu: menu
    readonly property alias photoPicker: picker
    readonly property alias camera: camera
    readonly property alias fileDialog: fileDialog
    readonly property int scheme: root.Environment.colorScheme

    anchors.fill: parent

    onIsPresentedChanged: controller.isPresented = root.isPresented

    AttachmentsController {
        id: controller
        draft: root.draft
        onIsPresentedChanged: {
            root.isPresented = controller.isPresented
            if (controller.isPresented)
                menu.open()
            else
                menu.close()
        }
        onShowPhotoPickerChanged: picker.isPresented = controller.showPhotoPicker
        onShowCameraChanged: camera.isPresented = controller.showCamera
        onShowFilePickerChanged: {
            if (controller.showFilePicker)
                fileDialog.open()
            else
                fileDialog.close()
        }
    }

    T.Popup {
        id: menu
        objectName: "attachMenu"
        parent: T.Overlay.overlay
        modal: true
        dim: true
        focus: true
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
        Component.onCompleted: PopupInputGuard.guard(menu)
        width: parent ? Math.min(parent.width - 16, 420) : 300
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height - 8 : 0
        padding: 0
        implicitHeight: contentItem ? contentItem.implicitHeight : 0
        onClosed: controller.isPresented = false

        T.Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.3)
        }

        contentItem: Column {
            spacing: 8

            Rectangle {
                width: parent.width
                height: actions.height
                radius: 14
                color: SystemPalette_.color(SystemPalette_.Role.secondaryBackground, root.scheme)

                Column {
                    id: actions
                    width: parent.width

                    AttachMenuAction {
                        objectName: "photoLibraryAction"
                        title: controller.photoLibraryTitle
                        scheme: root.scheme
                        onClicked: controller.choosePhotoLibrary()
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: SystemPalette_.color(SystemPalette_.Role.separator, root.scheme)
                    }
                    AsyncButton {
                        id: cameraAction
                        objectName: "cameraAction"
                        width: parent.width
                        height: 56
                        action: function (task) { return controller.chooseCamera() }
                        label: Text {
                            width: cameraAction.width
                            height: cameraAction.height
                            text: controller.cameraTitle
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            font: Fonts.style(Fonts.TextStyle.title3)
                            color: SystemPalette_.color(SystemPalette_.Role.accent, root.scheme)
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: SystemPalette_.color(SystemPalette_.Role.separator, root.scheme)
                    }
                    AttachMenuAction {
                        objectName: "fileAction"
                        title: controller.fileTitle
                        scheme: root.scheme
                        onClicked: controller.chooseFile()
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 56
                radius: 14
                color: SystemPalette_.color(SystemPalette_.Role.secondaryBackground, root.scheme)

                AttachMenuAction {
                    objectName: "cancelAction"
                    anchors.fill: parent
                    title: StandardButtons.localizedTitle("Button.Cancel")
                    bold: true
                    scheme: root.scheme
                    onClicked: menu.close()
                }
            }
        }
    }

    CameraSheet {
        id: camera
        onIsPresentedChanged: controller.showCamera = camera.isPresented
        onCaptureResultChanged: controller.handleCapturedPhoto(camera.captureResult)
    }

    PhotoPickerController {
        id: picker
        maxSelectionCount: 1
        preferredAssetRepresentationMode: PhotoPickerController.Mode.compatible
        onIsPresentedChanged: controller.showPhotoPicker = picker.isPresented
        onSelectionChanged: controller.handlePickerResult(picker.item)
    }

    PhotoPickerSheet {
        objectName: "attachPhotoPicker"
        parent: root.Window.window ? root.Window.window.contentItem : root
        controller: picker
    }

    FileDialog {
        id: fileDialog
        objectName: "attachFileDialog"
        fileMode: FileDialog.OpenFile
        nameFilters: controller.nameFilters
        currentFolder: controller.fileDialogFolder
        onAccepted: {
            controller.showFilePicker = false
            controller.handleImportResult([fileDialog.selectedFile])
        }
        onRejected: controller.showFilePicker = false
        Component.onCompleted: PopupInputGuard.guard(fileDialog)
    }

    FileDialogRows {
        dialog: fileDialog
    }
}
