import QtQuick
import QtTest
import MivoraChat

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
