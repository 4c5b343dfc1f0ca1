import QtQuick
import QtTest
import MivoraChat
import MivoraTesting

Item {
    id: root
    width: 420
    height: 320

    ScreenshotStage {
        id: stage
        anchors.fill: parent
    }

    Component {
        id: shimmerComponent
        Shimmer {
            property bool mirrored: false
            width: 100
            height: 100
            LayoutMirroring.enabled: mirrored
            Rectangle {
                anchors.fill: parent
                color: "black"
            }
        }
    }

    // The duration form over a muted red, beside the same with its saturation
    // undone.
    Component {
        id: durationComponent
        Row {
            property alias shimmer: shimmer
            property alias plain: plain
            property bool active: true
            spacing: 10
            Shimmer {
                id: shimmer
                width: 100
                height: 100
                active: parent.active
                duration: 0.66
                Rectangle {
                    anchors.fill: parent
                    color: Qt.rgba(0.7, 0.45, 0.45, 1)
                }
            }
            Shimmer {
                id: plain
                width: 100
                height: 100
                active: shimmer.active
                duration: 0.66
                saturation: 1
                Rectangle {
                    anchors.fill: parent
                    color: Qt.rgba(0.7, 0.45, 0.45, 1)
                }
            }
        }
    }

    Component {
        id: placeholderComponent
        Column {
            id: placeholders
            // Placeholder bars in the secondary label colour of the scheme.
            readonly property color bar: SystemPalette_.color(SystemPalette_.Role.secondaryLabel,
                                                              placeholders.Environment.colorScheme)
            spacing: 12
            padding: 16
            Repeater {
                model: 4
                Row {
                    spacing: 12
                    Rectangle {
                        width: 44
                        height: 44
                        radius: 22
                        color: placeholders.bar
                    }
                    Column {
                        spacing: 8
                        anchors.verticalCenter: parent.verticalCenter
                        Rectangle { width: 220; height: 14; radius: 4; color: placeholders.bar }
                        Rectangle { width: 140; height: 12; radius: 4; color: placeholders.bar }
                    }
                }
            }
        }
    }

    TestCase {
        id: testCase
        name: "Shimmer"
        when: windowShown

        // The grey a black pixel shows at over the white stage.
        function grey(image, x, y) {
            return image.pixel(x, y).r
        }

        function test_inactiveHasNoLayerAndDrawsPlainly() {
            const shimmer = createTemporaryObject(shimmerComponent, stage, { active: false })
            verify(FrameTesting.waitForFrame(shimmer))
            compare(shimmer.children[0].layer.enabled, false)
            compare(shimmer.sweeping, false)
            const image = grabImage(shimmer)
            fuzzyCompare(grey(image, 50, 50), 0, 0.02)
            fuzzyCompare(grey(image, 2, 2), 0, 0.02)
        }

        function test_offTheBandTheEdgeOpacityShows() {
            const shimmer = createTemporaryObject(shimmerComponent, stage)
            tryVerify(() => shimmer.sweeping)
            for (const progress of [0, 1]) {
                shimmer.seek(progress)
                verify(FrameTesting.waitForFrame(shimmer))
                const image = grabImage(shimmer)
                // Black at 0.3 over white.
                for (const point of [[5, 5], [50, 50], [95, 95], [95, 5]])
                    fuzzyCompare(grey(image, point[0], point[1]), 0.7, 0.04)
            }
            // Mid-sweep the band crosses the centre.
            shimmer.seek(0.5)
            verify(FrameTesting.waitForFrame(shimmer))
            verify(grey(grabImage(shimmer), 50, 50) < 0.2)
        }

        function test_rightToLeftMirrorsThePath() {
            const ltr = createTemporaryObject(shimmerComponent, stage)
            const rtl = createTemporaryObject(shimmerComponent, stage, { x: 150, mirrored: true })
            tryVerify(() => ltr.sweeping && rtl.sweeping)
            ltr.seek(0.3)
            rtl.seek(0.3)
            verify(FrameTesting.waitForFrame(stage))
            const left = grabImage(ltr)
            const right = grabImage(rtl)
            // The band starts at the top-leading corner.
            verify(grey(left, 5, 5) < grey(left, 95, 5) - 0.1)
            verify(grey(right, 95, 5) < grey(right, 5, 5) - 0.1)
        }

        function test_reactivationStartsAfresh() {
            const shimmer = createTemporaryObject(shimmerComponent, stage)
            tryVerify(() => shimmer.sweeping)
            tryVerify(() => shimmer.progress > 0.1)
            shimmer.active = false
            compare(shimmer.progress, 0)
            shimmer.active = true
            tryVerify(() => shimmer.sweeping)
            verify(shimmer.progress < 0.1)
        }

        // The duration form saturates what it draws, active or not; turned
        // off, it draws its content plainly at once.
        function test_durationFormSaturates_data() {
            return [{ tag: "active", active: true }, { tag: "inactive", active: false },
                    { tag: "turned off", active: false, wasActive: true }]
        }
        function test_durationFormSaturates(data) {
            const row = createTemporaryObject(durationComponent, stage,
                                              { x: 10, y: 10, active: data.wasActive || data.active })
            if (data.wasActive) {
                tryVerify(() => row.shimmer.sweeping)
                verify(FrameTesting.waitForFrame(row))
                row.active = data.active
            }
            compare(row.shimmer.saturation, 1.2)
            if (data.active) {
                tryVerify(() => row.shimmer.sweeping && row.plain.sweeping)
                // The band over the centre.
                row.shimmer.seek(0.5)
                row.plain.seek(0.5)
            }
            verify(FrameTesting.waitForFrame(row))
            const shot = grabImage(stage)
            const shimmered = shot.pixel(row.x + 50, row.y + 50)
            const plain = shot.pixel(row.x + row.plain.x + 50, row.y + 50)
            verify(shimmered.hslSaturation > plain.hslSaturation + 0.03,
                   "saturation " + shimmered + " against " + plain)
        }

        function test_screenshotMidSweep() {
            const placeholders = createTemporaryObject(shimmerWrapper, stage)
            tryVerify(() => placeholders.sweeping)
            placeholders.seek(0.45)
            stage.capture(testCase, "shimmer-mid-sweep")
        }

        Component {
            id: shimmerWrapper
            Shimmer {
                width: stage.width
                height: stage.height
                Loader {
                    sourceComponent: placeholderComponent
                }
            }
        }
    }
}
