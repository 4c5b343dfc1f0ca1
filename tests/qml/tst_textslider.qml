import QtQuick
import QtTest
import MivoraChat

Item {
    id: root
    width: 360
    height: 300

    ScreenshotStage {
        id: stage
        anchors.fill: parent
    }

    Component {
        id: plainComponent
        TextSlider {
            x: 20
            y: 20
            width: 120
            from: 0
            to: 10
            step: 1
            value: 4
        }
    }

    Component {
        id: borderedComponent
        Item {
            property alias slider: slider
            x: 20
            y: 80
            width: 200
            height: 60
            Environment.textSliderStyle: TextSliderStyles.bordered
            TextSlider {
                id: slider
                from: 0
                to: 1000
                step: 10
                value: 250
            }
        }
    }

    Component {
        id: integerComponent
        TextSlider {
            x: 20
            y: 200
            width: 120
            from: 0
            to: 100
            integer: true
            value: 3
        }
    }

    Component {
        id: hostStyleComponent
        Item {
            property alias slider: slider
            x: 200
            y: 200
            width: 120
            height: 40
            Environment.textSliderStyle: Component {
                Rectangle {
                    property TextSliderConfiguration configuration
                    property alias label: label
                    implicitWidth: label.implicitWidth + 8
                    implicitHeight: label.implicitHeight + 8
                    color: "lightyellow"
                    TextSliderLabel {
                        id: label
                        anchors.centerIn: parent
                        configuration: parent.configuration
                    }
                }
            }
            TextSlider {
                id: slider
                from: 0
                to: 10
                step: 1
                value: 4
            }
        }
    }

    Component {
        id: fractionComponent
        TextSlider {
            x: 20
            y: 140
            width: 120
            from: 0
            to: 10
            step: 0.01
            value: 2.54
        }
    }

    TestCase {
        id: testCase
        name: "TextSlider"
        when: windowShown

        function fieldOf(slider) {
            return slider.styleItem
        }

        function test_plainStyleIsTheField() {
            const slider = createTemporaryObject(plainComponent, stage)
            tryVerify(() => slider.styleItem !== null)
            compare(slider.styleItem.controller.displayText, "4")
            compare(slider.inputMethodHints, Qt.ImhDigitsOnly)
            compare(slider.styleItem.input.inputMethodHints, Qt.ImhDigitsOnly)
            compare(slider.phase, Ui.TextSliderPhase.ended)
        }

        function test_dragUpRaisesTheValue() {
            const slider = createTemporaryObject(plainComponent, stage)
            tryVerify(() => slider.styleItem !== null)
            const field = slider.styleItem
            const modified = createTemporaryObject(spyComponent, testCase, { target: slider,
                                                                             signalName: "valueModified" })
            mousePress(field, 10, 10)
            for (let dy = 2; dy <= 96; dy += 2)
                mouseMove(field, 10, 10 - dy)
            compare(slider.phase, Ui.TextSliderPhase.dragging)
            // About 90 of 320 points (past the first two changes) of a 0...10 range: whole steps.
            verify(slider.value >= 6 && slider.value <= 7, "value " + slider.value)
            compare(slider.value, Math.round(slider.value))
            verify(modified.count > 0)
            mouseRelease(field, 10, -86)
            tryCompare(slider, "phase", Ui.TextSliderPhase.ended)
        }

        function test_tapAndType() {
            const slider = createTemporaryObject(plainComponent, stage)
            tryVerify(() => slider.styleItem !== null)
            const field = slider.styleItem
            mouseClick(field, 10, 10)
            tryVerify(() => field.input.activeFocus)
            compare(slider.phase, Ui.TextSliderPhase.editing)
            field.input.selectAll()
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_Return)
            compare(slider.value, 10)
            tryVerify(() => !field.input.activeFocus)
            compare(field.input.text, "10")
            compare(slider.phase, Ui.TextSliderPhase.ended)
        }

        // The field shows 2.54 as "2.5": leaving it, or a change from outside
        // while it has focus, writes nothing (the rounding is never read back).
        function test_theShownNumberIsNotWrittenBack() {
            const slider = createTemporaryObject(fractionComponent, stage)
            tryVerify(() => slider.styleItem !== null)
            const field = slider.styleItem
            const modified = createTemporaryObject(spyComponent, testCase, { target: slider,
                                                                             signalName: "valueModified" })
            compare(field.input.text, "2.5")
            mouseClick(field, 10, 10)
            tryVerify(() => field.input.activeFocus)
            field.input.focus = false
            tryCompare(slider, "phase", Ui.TextSliderPhase.ended)
            compare(slider.value, 2.54)

            slider.value = 1
            mouseClick(field, 10, 10)
            tryVerify(() => field.input.activeFocus)
            keyClick(Qt.Key_7)
            slider.value = 2.54
            tryVerify(() => !field.input.activeFocus)
            compare(slider.value, 2.54)
            compare(field.input.text, "2.5")
            compare(slider.phase, Ui.TextSliderPhase.ended)
            compare(modified.count, 0)
        }

        function test_integerSliderDropsTheFraction() {
            const slider = createTemporaryObject(integerComponent, stage)
            tryVerify(() => slider.styleItem !== null)
            const field = slider.styleItem
            mouseClick(field, 10, 10)
            tryVerify(() => field.input.activeFocus)
            field.input.selectAll()
            for (const key of "3" + Qt.locale().decimalPoint + "7")
                keyClick(key)
            keyClick(Qt.Key_Return)
            compare(slider.value, 3)
            compare(slider.inputMethodHints, Qt.ImhFormattedNumbersOnly)
        }

        // A host's own style reads the configuration; it cannot write the
        // value, the phase or anything else, nor make a configuration.
        function test_aHostStyleCannotWriteTheSlider() {
            const host = createTemporaryObject(hostStyleComponent, stage)
            tryVerify(() => host.slider.styleItem !== null)
            const configuration = host.slider.styleItem.configuration
            compare(configuration.value, 4)
            compare(configuration.upperBound, 10)
            const modified = createTemporaryObject(spyComponent, testCase, { target: host.slider,
                                                                             signalName: "valueModified" })
            compare(typeof configuration.writeValue, "undefined")
            compare(typeof configuration.writePhase, "undefined")
            for (const name of ["value", "phase", "lowerBound", "upperBound", "step"]) {
                let refused = false
                try {
                    configuration[name] = 1
                } catch (error) {
                    refused = true
                }
                verify(refused, name + " was written")
            }
            compare(host.slider.value, 4)
            compare(host.slider.phase, Ui.TextSliderPhase.ended)
            compare(configuration.upperBound, 10)
            compare(modified.count, 0)
            let made = null
            try {
                made = Qt.createQmlObject("import MivoraChat; TextSliderConfiguration {}", testCase)
            } catch (error) {
            }
            compare(made, null)
            // The label it shows still writes.
            const field = host.slider.styleItem.label
            mouseClick(field, 10, 10)
            tryVerify(() => field.input.activeFocus)
            compare(host.slider.phase, Ui.TextSliderPhase.editing)
            field.input.selectAll()
            keyClick(Qt.Key_7)
            keyClick(Qt.Key_Return)
            compare(host.slider.value, 7)
            compare(modified.count, 1)
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        function test_screenshotBorderedWhileDragging() {
            createTemporaryObject(plainComponent, stage)
            const host = createTemporaryObject(borderedComponent, stage)
            tryVerify(() => host.slider.styleItem !== null)
            const style = host.slider.styleItem
            mousePress(style, 20, 15)
            for (let dy = 2; dy <= 40; dy += 2)
                mouseMove(style, 20, 15 - dy)
            compare(host.slider.phase, Ui.TextSliderPhase.dragging)
            tryCompare(style.children[3], "opacity", 1)
            stage.capture(testCase, "text-slider-dragging")
            mouseRelease(style, 20, -25)
        }
    }
}
