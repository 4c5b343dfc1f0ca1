import QtQuick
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
    }

    Component {
        id: listComponent
        LocalNotificationList {
            anchors.fill: parent
        }
    }
    Component {
        id: editorComponent
        LocalNotificationEditor {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "LocalNotifications"
        when: windowShown

        function makeList(requests) {
            const list = createTemporaryObject(listComponent, stage)
            list.userNotificationCenter = NotificationTesting.makeCenter(requests)
            tryCompare(list.controller, "empty", requests.length === 0)
            return list
        }

        function test_rowsAndTheEditor() {
            const list = makeList([
                { identifier: "mivora.chat", title: "New message", subtitle: "Support", body: "Здравствуйте! Чем можем помочь?" },
                { identifier: "reminder", title: "Reminder", subtitle: "", body: "Rate the conversation" },
                { identifier: "bare", title: "", subtitle: "", body: "" }
            ])
            compare(list.list.count, 3)
            compare(list.controller.rows[2].identifier, "bare")
            stage.capture(this, "local-notifications-list")

            // A row opens the editor on its request.
            list.openEditor(1)
            tryVerify(() => list.editorSheet.opened && list.editorSheet.editor !== null)
            const editor = list.editorSheet.editor
            compare(editor.controller.editing, true)
            compare(editor.controller.title, "Reminder")
            compare(editor.controller.triggerKind, "timeInterval")
            waitForRendering(list)
            stage.capture(this, "local-notifications-editor-edit", list.editorSheet.contentItem)

            editor.controller.title = "Reminder (edited)"
            editor.controller.save()
            tryVerify(() => !list.editorSheet.visible)
            tryVerify(() => list.controller.rows[1].title === "Reminder (edited)")
            compare(list.list.count, 3)

            list.controller.remove([0, 2])
            compare(list.list.count, 1)
        }

        function test_emptyAndNew() {
            const list = makeList([])
            const empty = findChild(list, "empty")
            verify(empty.visible)
            stage.capture(this, "local-notifications-empty")
            empty.action()
            tryVerify(() => list.editorSheet.opened && list.editorSheet.editor !== null)
            const editor = list.editorSheet.editor
            compare(editor.controller.editing, false)
            compare(editor.controller.identifier, "mivora.chat")
            verify(!editor.controller.isValid)
            editor.controller.title = "Hello"
            verify(editor.controller.isValid)
            waitForRendering(list)
            stage.capture(this, "local-notifications-editor-add", list.editorSheet.contentItem)
            list.editorSheet.close()
        }
    }
}
