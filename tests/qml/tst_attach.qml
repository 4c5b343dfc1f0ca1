import QtQuick
import QtQuick.Controls.Basic as C
import QtTest
import MivoraChat
import MivoraTesting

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

    // Picked attachments as the draft hands them over: the user's messages
    // with no text and one picture, on the chat's background.
    Component {
        id: handedOverComponent
        ScreenshotStage {
            id: handedStage
            property var messages: []
            readonly property alias bubbles: bubbles
            width: 390
            height: handedColumn.implicitHeight + 24
            PatternBackground {}
            Column {
                id: handedColumn
                y: 12
                width: parent.width
                spacing: 8
                Repeater {
                    id: bubbles
                    model: handedStage.messages
                    ChatBubble {
                        required property var modelData
                        width: handedColumn.width
                        message: modelData
                    }
                }
            }
        }
    }

    TestCase {
        name: "AttachMenu"
        when: windowShown

        function cleanup() {
            ThemeTesting.installDefaultTheme()
            AttachmentTesting.uninstall()
        }

        function handedOver(mid, picture) {
            return BubbleTesting.message({ "mid": mid, "type": "inbound", "text": "", "status": "sending",
                                           "date": "2024-03-05T10:05:00.000Z",
                                           "attachment": [{ "type": "image", "url": picture.toString(),
                                                            "filename": "кот.jpg", "mid": mid }] })
        }

        // Image rows of `item` whose picture is drawn.
        function loadedPictures(item) {
            let count = item.loaded === true && item.entry !== undefined ? 1 : 0
            for (let i = 0; i < item.children.length; ++i)
                count += loadedPictures(item.children[i])
            return count
        }

        function test_aSendingPictureAndAFailedUploadsErrorMark() {
            AttachmentTesting.install()
            const sending = handedOver("handed-sending", AttachmentTesting.picture("handed-kot.png", 1200, 900))
            const failed = handedOver("handed-failed", AttachmentTesting.picture("handed-doc.png", 600, 800))
            AttachmentTesting.fail(failed, "Upload failed with: server error")
            const stage = createTemporaryObject(handedOverComponent, root, { "messages": [sending, failed] })
            tryVerify(() => stage.bubbles.count === 2)
            tryVerify(() => loadedPictures(stage) === 2, 15000)
            verify(findChild(stage.bubbles.itemAt(0), "spinner").visible)
            verify(!findChild(stage.bubbles.itemAt(0), "errorButton").visible)
            verify(findChild(stage.bubbles.itemAt(1), "errorButton").visible)
            verify(!findChild(stage.bubbles.itemAt(1), "spinner").visible)
            stage.capture(this, "attach-handed-over")
            ThemeTesting.installHostTheme()
            waitForRendering(stage)
            stage.capture(this, "attach-handed-over-host-theme")
        }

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
