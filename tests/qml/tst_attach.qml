import QtQuick
import QtQuick.Controls.Basic as C
import QtTest
import MivoraChat

Item {
    id: root
    width: 390
    height: 700

    ScreenshotStage {
        id: stage
        anchors.fill: parent

        ChatDraft {
            id: draft
        }

        // The composer's attach button, as a chat screen would place it.
        C.Button {
            id: attachButton
            objectName: "attachButton"
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.margins: 12
            text: "+"
            onClicked: importer.isPresented = true
        }

        AttachmentsImporter {
            id: importer
            draft: draft
        }
    }

    TestCase {
        name: "AttachMenu"
        when: windowShown

        function test_attachButtonOpensTheThreeActionsAndEscapeCloses() {
            mouseClick(attachButton)
            tryVerify(() => importer.menu.opened, 5000)
            verify(importer.isPresented)
            const names = ["photoLibraryAction", "cameraAction", "fileAction"]
            for (let i = 0; i < names.length; ++i) {
                const action = findChild(importer.menu.contentItem, names[i])
                verify(action !== null, names[i])
                verify(action.visible && action.width > 0 && action.height > 0, names[i])
            }
            compare(importer.controller.photoLibraryTitle.length > 0, true)
            stage.capture(this, "attach-menu", root)

            keyClick(Qt.Key_Escape)
            tryVerify(() => !importer.menu.visible, 5000)
            verify(!importer.isPresented)
            verify(!importer.controller.isPresented)
        }

        function test_theFileActionClosesTheMenu() {
            mouseClick(attachButton)
            tryVerify(() => importer.menu.opened, 5000)
            mouseClick(findChild(importer.menu.contentItem, "fileAction"))
            tryVerify(() => !importer.menu.visible, 5000)
            verify(!importer.isPresented)
            verify(importer.controller.showFilePicker)
            importer.controller.showFilePicker = false
        }
    }
}
