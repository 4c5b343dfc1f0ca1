import QtQuick
import QtTest
import MivoraChat

Item {
    id: root
    width: 360
    height: 420

    ScreenshotStage {
        id: stage
        anchors.fill: parent
    }

    Component {
        id: hostComponent
        Rectangle {
            id: host
            property alias popup: popup
            property alias presses: below.presses
            property alias taps: below.taps
            x: 40
            y: 60
            width: 280
            height: 220
            color: SystemPalette_.color(SystemPalette_.Role.secondaryBackground, Environment.colorScheme)

            Text {
                anchors.centerIn: parent
                text: "Host"
                color: SystemPalette_.secondary(host.Environment.colorScheme)
            }

            // What lies under the popup: counts the presses that reach it.
            Item {
                id: below
                property int presses: 0
                property int taps: 0
                anchors.fill: parent
                MouseArea {
                    anchors.fill: parent
                    onPressed: ++below.presses
                }
                TapHandler {
                    onTapped: ++below.taps
                }
            }

            Popup_ {
                id: popup
                alignment: Qt.AlignBottom
                content: Component {
                    Rectangle {
                        property var item
                        width: 200
                        height: 60
                        radius: 14
                        color: "#d02020"
                        Text {
                            anchors.centerIn: parent
                            text: parent.item === undefined ? "" : String(parent.item)
                            textFormat: Text.PlainText
                            color: "white"
                        }
                    }
                }
            }
        }
    }

    TestCase {
        id: testCase
        name: "Popup"
        when: windowShown

        function redPixels(image) {
            let count = 0
            for (let x = 0; x < image.width; x += 2) {
                for (let y = 0; y < image.height; y += 2) {
                    const p = image.pixel(x, y)
                    if (p.r > 0.7 && p.g < 0.3 && p.b < 0.3)
                        ++count
                }
            }
            return count
        }

        function test_showsTheItemAndMeasuresItsContent() {
            const host = createTemporaryObject(hostComponent, stage)
            host.popup.item = "Saved"
            tryVerify(() => host.popup.contentItem !== null)
            compare(host.popup.contentItem.item, "Saved")
            tryCompare(host.popup.controller, "contentSize", Qt.size(200, 60))
            // Bottom, centred, inside the padding.
            const content = host.popup.contentItem.mapToItem(host, 0, 0)
            compare(content.x, 40)
            compare(content.y, 220 - 16 - 60)
            host.popup.item = "Again"
            compare(host.popup.contentItem.item, "Again")
        }

        // A click on the shown content stays on it; one beside it reaches the host.
        function test_pressesOnTheContentStayOnIt() {
            const host = createTemporaryObject(hostComponent, stage)
            host.popup.item = "Saved"
            tryVerify(() => host.popup.contentItem !== null)
            mouseClick(host.popup.contentItem)
            compare(host.presses, 0)
            compare(host.taps, 0)
            mouseClick(host, 5, 5)
            compare(host.presses, 1)
        }

        function test_nothingIsDrawnOutsideTheHost() {
            const host = createTemporaryObject(hostComponent, stage)
            host.popup.item = "Dragged"
            tryVerify(() => host.popup.contentItem !== null)
            // The content springs in from below: wait until it has arrived.
            tryVerify(() => redPixels(grabImage(host)) > 500, 5000, "the content is drawn in the host")
            // Dragged down: half the content leaves the host, and is not drawn there.
            const content = host.popup.contentItem
            mousePress(content, 100, 30)
            for (let dy = 5; dy <= 45; dy += 5)
                mouseMove(content, 100, 30 + dy)
            tryVerify(() => host.popup.controller.offset >= 40)
            waitForRendering(stage)
            const whole = grabImage(stage)
            let outside = 0
            for (let x = 40; x < 320; x += 2) {
                for (let y = 282; y < 360; y += 2) {
                    const p = whole.pixel(x, y)
                    if (p.r > 0.7 && p.g < 0.3 && p.b < 0.3)
                        ++outside
                }
            }
            compare(outside, 0)
            mouseRelease(content, 100, 75)
            tryVerify(() => host.popup.item === undefined, 2000, "released past half the height")
        }

        function test_screenshots_data() {
            return [
                { tag: "bottom", alignment: Qt.AlignBottom, name: "popup-bottom" },
                { tag: "top", alignment: Qt.AlignTop, name: "popup-top" }
            ]
        }

        function test_screenshots(data) {
            const host = createTemporaryObject(hostComponent, stage)
            host.popup.alignment = data.alignment
            host.popup.item = data.tag
            tryVerify(() => host.popup.contentItem !== null)
            stage.capture(testCase, data.name)
        }
    }
}
