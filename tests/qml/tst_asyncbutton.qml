import QtQuick
import QtTest
import MivoraChat
import MivoraTesting

Item {
    id: root
    width: 320
    height: 200

    ScreenshotStage {
        id: stage
        anchors.fill: parent
    }

    // An action that waits until the test lets it go.
    QtObject {
        id: work
        property var release: null
        property bool finished: false
        property var lastTask: null
        function run(task) {
            lastTask = task
            finished = false
            return new Promise(resolve => { release = resolve }).then(() => { finished = true })
        }
    }

    Component {
        id: buttonComponent
        AsyncButton {
            action: function (task) {
                return work.run(task)
            }
            label: SymbolLabel {
                text: "Send"
                symbol: "paperplane"
                size: 17
            }
            buttonStyle: Component {
                RefreshButtonStyle {}
            }
        }
    }

    Component {
        id: qmlTaskComponent
        AsyncButton {
            action: function (task) {
                return TaskTesting.pending()
            }
            label: Text {
                text: "Open"
            }
            buttonStyle: Component {
                RefreshButtonStyle {}
            }
        }
    }

    Component {
        id: styledComponent
        StyledButton {
            property int clicks: 0
            readonly property bool drawnPressed: contentItem.item !== null && contentItem.item.pressed
            label: Text {
                text: "Open"
            }
            buttonStyle: Component {
                RefreshButtonStyle {}
            }
            onClicked: clicks += 1
        }
    }

    TestCase {
        id: testCase
        name: "AsyncButton"
        when: windowShown

        function init() {
            work.release = null
            work.finished = false
            work.lastTask = null
        }

        function test_busyWhileTheActionRuns() {
            const button = createTemporaryObject(buttonComponent, stage, { x: 20, y: 20 })
            compare(button.opacity, 1.0)
            mouseClick(button)
            verify(button.isRunning)
            compare(button.opacity, 0.5)
            verify(!button.button.enabled)
            verify(button.active, "shimmer while running")
            // A tap while running does nothing.
            const task = work.lastTask
            mouseClick(button)
            compare(work.lastTask, task)

            work.release()
            tryVerify(() => !button.isRunning)
            verify(work.finished)
            compare(button.opacity, 1.0)
            verify(button.button.enabled)
            verify(!button.active)
        }

        // Return and Enter work a styled button as Space does: held, it is
        // drawn pressed and has not clicked; its auto-repeats click nothing;
        // let go, it clicks once.
        function test_keysPressOnceAndClickOnRelease_data() {
            return [
                { tag: "Space", key: Qt.Key_Space },
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Enter", key: Qt.Key_Enter },
            ]
        }
        function test_keysPressOnceAndClickOnRelease(data) {
            const button = createTemporaryObject(styledComponent, stage, { x: 20, y: 20 })
            button.forceActiveFocus()
            verify(button.activeFocus)
            verify(KeyTesting.send(button, data.key, true, false))
            verify(button.drawnPressed, "drawn pressed while held")
            compare(button.clicks, 0, "clicked on the press")
            // The keyboard's auto-repeat, as the X server sends it to Qt: presses marked so.
            for (let i = 0; i < 6; ++i)
                KeyTesting.send(button, data.key, true, true)
            compare(button.clicks, 0, "clicked on a repeat")
            verify(button.drawnPressed)
            KeyTesting.send(button, data.key, false, false)
            compare(button.clicks, 1)
            verify(!button.drawnPressed)

            // Return held while the focus leaves clicks nothing when let go.
            if (data.key === Qt.Key_Space)
                return
            KeyTesting.send(button, data.key, true, false)
            button.focus = false
            KeyTesting.send(button, data.key, false, false)
            compare(button.clicks, 1)
            verify(!button.drawnPressed)
        }

        // An async button's Return starts its action once, however long it is held.
        function test_heldReturnRunsTheActionOnce() {
            const button = createTemporaryObject(buttonComponent, stage, { x: 20, y: 20 })
            button.button.forceActiveFocus()
            KeyTesting.send(button, Qt.Key_Return, true, false)
            for (let i = 0; i < 6; ++i)
                KeyTesting.send(button, Qt.Key_Return, true, true)
            verify(!button.isRunning, "ran on the press")
            KeyTesting.send(button, Qt.Key_Return, false, false)
            verify(button.isRunning)
            const task = work.lastTask
            work.release()
            tryVerify(() => !button.isRunning)
            compare(work.lastTask, task, "ran again")
        }

        function test_cancellationIsCooperative() {
            const button = createTemporaryObject(buttonComponent, stage, { x: 20, y: 20 })
            mouseClick(button)
            verify(!work.lastTask.isCancelled)
            button.cancellation = "stop"
            verify(work.lastTask.isCancelled)
            verify(button.isRunning, "cancelling does not end the run")
            work.release()
            tryVerify(() => !button.isRunning)
        }

        function test_destroyedMidRun() {
            const button = createTemporaryObject(buttonComponent, stage, { x: 20, y: 20 })
            mouseClick(button)
            verify(button.isRunning)
            button.destroy()
            wait(0)
            work.release()
            tryVerify(() => work.finished, 1000, "the action runs to its end")
        }

        // The library's own actions hand back a C++ task; the button waits for it
        // whatever the garbage collector did meanwhile, and a task that ends
        // after its button went is no harm.
        function test_aTaskEndsItsRun() {
            const button = createTemporaryObject(qmlTaskComponent, stage, { x: 20, y: 20 })
            mouseClick(button)
            verify(button.isRunning)
            gc()
            wait(0)
            TaskTesting.release()
            tryVerify(() => !button.isRunning)

            mouseClick(button)
            verify(button.isRunning)
            button.destroy()
            wait(0)
            gc()
            wait(0)
            TaskTesting.release()
            wait(0)
        }

        function test_screenshotRunning() {
            const button = createTemporaryObject(buttonComponent, stage)
            button.x = (stage.width - button.width) / 2
            button.y = (stage.height - button.height) / 2
            mouseClick(button)
            tryVerify(() => button.sweeping)
            button.seek(0.5)
            stage.capture(testCase, "async-button-running")
            work.release()
            tryVerify(() => !button.isRunning)
        }
    }
}
