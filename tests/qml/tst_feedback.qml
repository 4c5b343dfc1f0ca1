import QtQuick
import QtQuick.Controls
import QtTest
import MivoraChat
import MivoraTesting

Item {
    id: root
    width: 360
    height: 420

    property int clicks: 0
    property int score: 1

    ScreenshotStage {
        id: stage
        anchors.fill: parent

        // A sample screen under the flash.
        Column {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12
            Repeater {
                model: 4
                Rectangle {
                    required property int index
                    width: 220 + (index % 2) * 80
                    height: 56
                    radius: 14
                    x: index % 2 ? 0 : parent.width - width
                    color: index % 2 ? SystemPalette_.color(SystemPalette_.Role.secondaryBackground, stage.Environment.colorScheme)
                                     : SystemPalette_.color(SystemPalette_.Role.blue, stage.Environment.colorScheme)
                    Text {
                        anchors.centerIn: parent
                        text: "Message " + (parent.index + 1)
                        color: parent.index % 2 ? SystemPalette_.primary(stage.Environment.colorScheme) : "white"
                    }
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.clicks += 1
    }

    Popup {
        id: popup
        x: 40
        y: 300
        width: 200
        height: 60
        closePolicy: Popup.NoAutoClose
    }

    Component {
        id: onChangeComponent
        FeedbackOnChange {
            feedback: Feedback.flash(Qt.rgba(1, 0, 0, 1), 1.0)
            value: root.score
        }
    }

    Timer {
        id: secondFlash
        interval: 50
        onTriggered: Feedback.perform(Feedback.flash(Qt.rgba(0, 0, 1, 1), 1.0))
    }

    TestCase {
        id: testCase
        name: "Flash"
        when: windowShown

        function layers() {
            const content = root.Window.window.contentItem
            const found = []
            for (let i = 0; i < content.children.length; ++i) {
                if (content.children[i].objectName === "mivoraFlashLayer")
                    found.push(content.children[i])
            }
            return found
        }

        function init() {
            root.Window.window.requestActivate()
            tryVerify(() => Qt.application.state === Qt.ApplicationActive, 5000, "the test window is active")
            tryVerify(() => layers().length === 0, 2000, "no flash left from an earlier test")
        }

        function test_fadesInToItsPeakAndIsRemoved() {
            const started = Date.now()
            Feedback.perform(Feedback.flash())
            tryVerify(() => layers().length === 1)
            const layer = layers()[0]
            let peak = 0
            let peakAt = 0
            layer.opacityChanged.connect(() => {
                if (layer.opacity > peak) {
                    peak = layer.opacity
                    peakAt = Date.now() - started
                }
            })
            tryVerify(() => layers().length === 0, 3000, "removed after both fades")
            const gone = Date.now() - started
            fuzzyCompare(peak, 0.85, 0.001)
            verify(peakAt >= 140, "peak after the fade-in, at " + peakAt + " ms")
            verify(gone >= 290, "removed after 2 x 0.15 s, at " + gone + " ms")
        }

        function test_flashStartedOnAnotherThreadShowsAndGoes() {
            FeedbackTesting.performOnWorker(Feedback.flash(Qt.rgba(1, 0, 0, 1), 1.0))
            tryVerify(() => layers().length === 1, 2000, "shown on the window")
            const layer = layers()[0]
            tryVerify(() => layer.opacity >= 0.7, 2000, "fading in")
            const shot = grabImage(root)
            const pixel = shot.pixel(root.width / 2, root.height - 10)
            verify(pixel.r > 0.8 && pixel.g < 0.5 && pixel.b < 0.5, "the window shows red: " + pixel)
            tryVerify(() => layers().length === 0, 4000, "removed after its fades")
        }

        function test_coversTheWindowAndPopupsAndLetsClicksThrough() {
            popup.open()
            Feedback.perform(Feedback.flash(Qt.rgba(1, 1, 1, 1), 1.0))
            tryVerify(() => layers().length === 1)
            const layer = layers()[0]
            compare(layer.width, root.Window.window.contentItem.width)
            compare(layer.height, root.Window.window.contentItem.height)
            verify(layer.z > root.Overlay.overlay.z, "above the popup overlay")
            const before = root.clicks
            mouseClick(root, 20, 200)
            compare(root.clicks, before + 1)
            popup.close()
            tryVerify(() => layers().length === 0, 4000)
        }

        function test_twoFlashesStackAndEndOnTheirOwn() {
            // The second outlasts the first by most of a second: a loaded
            // machine still sees the one-overlay stretch.
            Feedback.perform(Feedback.flash(Qt.rgba(1, 0, 0, 1), 0.3))
            secondFlash.start()
            tryVerify(() => layers().length === 2, 1000, "both overlays at once")
            tryVerify(() => layers().length === 1, 1000, "the first ends first")
            tryVerify(() => layers().length === 0, 2000)
        }

        function test_nothingWhileTheApplicationIsInactive() {
            verify(FocusTesting.dropFocus(), "an X11 display")
            tryVerify(() => Qt.application.state !== Qt.ApplicationActive, 5000, "the application went inactive")
            // Long enough to be still there after the window is active again.
            Feedback.perform(Feedback.flash(Qt.rgba(1, 0, 0, 1), 5))
            verify(FocusTesting.focus(root.Window.window))
            tryVerify(() => Qt.application.state === Qt.ApplicationActive, 5000)
            compare(layers().length, 0)
        }

        function test_feedbackOnChangePlaysOncePerChange() {
            root.score = 1
            const watcher = createTemporaryObject(onChangeComponent, root)
            verify(watcher)
            // The first value plays nothing; a change does.
            root.score = 2
            tryVerify(() => layers().length === 1, 1000)
            watcher.value = 2.0
            watcher.value = Qt.binding(() => root.score)
            root.score = 2
            root.score = 3
            tryVerify(() => layers().length === 2, 1000)
            compare(layers().length, 2, "an equal value plays nothing")
            tryVerify(() => layers().length === 0, 4000)
        }

        function test_screenshotAtThePeak() {
            Feedback.perform(Feedback.flash(SystemPalette_.color(SystemPalette_.Role.accent, Ui.ColorScheme.light), 1.0))
            tryVerify(() => layers().length === 1)
            const layer = layers()[0]
            tryVerify(() => layer.opacity >= 0.8, 3000)
            stage.capture(testCase, "feedback-flash", root)
            tryVerify(() => layers().length === 0, 3000)
        }
    }
}
