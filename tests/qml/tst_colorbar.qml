import QtQuick
import QtTest
import MivoraChat

Item {
    id: root
    width: 420
    height: 300

    ScreenshotStage {
        id: stage
        anchors.fill: parent
    }

    Component {
        id: barComponent
        ColorPickerBar {
            x: 10
            width: 400
            colors: ColorPickerBarColors.colors(true)
        }
    }

    Component {
        id: resetHostComponent
        Item {
            property alias bar: bar
            x: 10
            y: 60
            width: 400
            height: 30
            Environment.colorPickerBarConfig: ColorPickerBarConfigs.make(false, true, "#ff3b30")
            ColorPickerBar {
                id: bar
                anchors.fill: parent
                colors: [Qt.color("#ff3b30"), Qt.color("#34c759"), Qt.color("#007aff")]
            }
        }
    }

    Component {
        id: emptyComponent
        ColorPickerBar {
            colors: []
        }
    }

    TestCase {
        id: testCase
        name: "ColorPickerBar"
        when: windowShown

        function swatch(bar, i) {
            return bar.swatches.itemAt(i)
        }

        function test_swatchesSelectAndKeepTheHeight() {
            const bar = createTemporaryObject(barComponent, stage, { y: 10 })
            compare(bar.height, 30)
            compare(bar.swatches.count, 16)
            verify(!bar.resetButton.visible, "no reset button by default")
            for (let i = 0; i < 16; ++i)
                verify(!swatch(bar, i).selected)
            // Unselected: 20 wide, 30 tall with its padding.
            compare(swatch(bar, 4).width, 20)
            compare(swatch(bar, 4).height, 30)
            mouseClick(swatch(bar, 4))
            verify(ColorPickerBarColors.equal(bar.value, ColorPickerBarColors.standard[3]))
            verify(swatch(bar, 4).selected)
            tryCompare(swatch(bar, 4), "width", 30)
            compare(swatch(bar, 4).height, 30)
            compare(bar.height, 30)
            // Tapping it again keeps the choice; the clear swatch writes transparent, not nothing.
            mouseClick(swatch(bar, 4))
            verify(ColorPickerBarColors.isPresent(bar.value))
            mouseClick(swatch(bar, 0))
            verify(ColorPickerBarColors.isPresent(bar.value))
            compare(bar.value.a, 0)
        }

        function test_pickedHsvColourSelectsTheEqualSwatch() {
            const bar = createTemporaryObject(barComponent, stage, { y: 10 })
            const blue = ColorPickerBarColors.standard[9]
            bar.dialog.selectedColor = Qt.hsva(blue.hsvHue, blue.hsvSaturation, blue.hsvValue, 1)
            bar.dialog.accepted()
            verify(swatch(bar, 10).selected)
            verify(!swatch(bar, 9).selected)
            compare(bar.dialog.options & 1, 1) // the opacity control, by the standard config
        }

        function test_resetButtonVisibility() {
            const host = createTemporaryObject(resetHostComponent, stage)
            const bar = host.bar
            // Absent differs from red: shown.
            verify(bar.resetButton.visible)
            compare(bar.dialog.options & 1, 0)
            mouseClick(bar.resetButton)
            verify(ColorPickerBarColors.equal(bar.value, "#ff3b30"))
            verify(!bar.resetButton.visible)
            mouseClick(swatch(bar, 1))
            verify(bar.resetButton.visible)
        }

        function test_nonOptionalValueIsClearedToTransparent() {
            const bar = createTemporaryObject(barComponent, stage, { optional: false, value: "red" })
            bar.write(undefined)
            verify(ColorPickerBarColors.isPresent(bar.value))
            compare(bar.value.a, 0)
        }

        function test_emptyListShowsThePickerOnly() {
            const bar = createTemporaryObject(emptyComponent, stage)
            compare(bar.swatches.count, 0)
            compare(bar.implicitWidth, 40)
        }

        function test_screenshot() {
            const plain = createTemporaryObject(barComponent, stage, { y: 10 })
            plain.value = ColorPickerBarColors.standard[0]
            const host = createTemporaryObject(resetHostComponent, stage)
            host.bar.value = "#007aff"
            waitForRendering(stage)
            stage.capture(testCase, "color-picker-bar")
        }
    }
}
