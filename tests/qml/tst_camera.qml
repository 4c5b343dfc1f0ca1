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
        id: cameraScreen
        CameraView {
            anchors.fill: parent
        }
    }

    Component {
        id: cameraCover
        CameraSheet {}
    }

    Item {
        id: outside
        property int taken: 0
    }

    SignalSpy {
        id: sent
        signalName: "photoSent"
    }

    TestCase {
        id: testCase
        name: "Camera"
        when: windowShown

        function open() {
            const view = createTemporaryObject(cameraScreen, stage)
            verify(view)
            return view
        }

        function control(view, name) {
            const found = findChild(view, name)
            verify(found, name)
            return found
        }

        function live() {
            CameraTesting.useFake(true, true)
            const view = open()
            tryVerify(() => view.controller.state === CameraViewController.Live)
            tryVerify(() => CameraTesting.sessionDid("start"))
            CameraTesting.sendFrame()
            const viewfinder = control(view, "viewfinder")
            tryVerify(() => viewfinder.hasPicture)
            return view
        }

        function test_barTakesFifteenPercentOfTheWindow() {
            const view = live()
            const bar = control(view, "controlBar")
            compare(bar.height, view.Window.height * 0.15)
            compare(bar.y + bar.height, view.height)
            compare(control(view, "closeControl").diameter, 14.88 * 3.14)
            compare(control(view, "shutterControl").diameter, 18 * 3.14)
        }

        // What a control draws outside its circle, in a ring just past its edge:
        // the places whose colour is not the bar's own.
        function inkOutside(bar, image, control, background) {
            const circle = findChild(control, "controlCircle")
            const centre = circle.mapToItem(bar, circle.width / 2, circle.height / 2)
            const radius = circle.width / 2
            const marks = []
            for (let degree = 0; degree < 360; degree += 2) {
                const angle = degree * Math.PI / 180
                for (let distance = radius + 2; distance <= radius + 8; distance += 1) {
                    const x = Math.round(centre.x + distance * Math.cos(angle))
                    const y = Math.round(centre.y + distance * Math.sin(angle))
                    const pixel = image.pixel(x, y)
                    if (Math.abs(pixel.r - background.r) + Math.abs(pixel.g - background.g)
                            + Math.abs(pixel.b - background.b) > 0.06)
                        marks.push(x + "," + y)
                }
            }
            return marks
        }

        // Every control's glyph lies inside its circle, before and after a capture
        // (the send glyph, turned a quarter, spilled out).
        function test_glyphsStayInsideTheirCircles() {
            const view = live()
            const bar = control(view, "controlBar")
            const names = ["closeControl", "shutterControl", "switchControl"]
            // The glyphs alone: the circles' shadow lies there too (its own test below).
            for (const name of names)
                control(view, name).labelStyle.shadowColor = "transparent"
            for (const captured of [false, true]) {
                if (captured) {
                    mouseClick(control(view, "shutterControl"))
                    tryVerify(() => view.controller.state === CameraViewController.Captured)
                }
                verify(FrameTesting.waitForFrame(bar))
                const image = grabImage(bar)
                // The bar's own colour, left of the controls.
                const background = image.pixel(4, Math.round(bar.height / 2))
                for (const name of names) {
                    const marks = inkOutside(bar, image, control(view, name), background)
                    compare(marks.length, 0, name + (captured ? " (captured)" : "") + " draws outside its circle at "
                            + marks.slice(0, 6).join(" "))
                }
            }
        }

        // Each control casts a shadow of the secondary system fill, radius 4, all
        // round its circle, and shows its title as help text under the pointer.
        function test_controlsCastAShadowAndShowTheirTitle() {
            const view = live()
            const bar = control(view, "controlBar")
            const fill = SystemPalette_.color(SystemPalette_.Role.secondaryFill, Ui.ColorScheme.dark)
            const names = ["closeControl", "shutterControl", "switchControl"]
            for (const name of names) {
                const style = control(view, name).labelStyle
                verify(Qt.colorEqual(style.shadowColor, fill), name)
                compare(style.shadowRadius, 4)
            }
            waitForRendering(bar)
            const shaded = grabImage(bar)
            for (const name of names)
                control(view, name).labelStyle.shadowColor = "transparent"
            waitForRendering(bar)
            const plain = grabImage(bar)
            for (const name of names) {
                // Around the circle, 2 past its edge: changed by the shadow at every angle.
                const circle = findChild(control(view, name), "controlCircle")
                const centre = circle.mapToItem(bar, circle.width / 2, circle.height / 2)
                let shadowed = 0
                for (let degree = 0; degree < 360; degree += 10) {
                    const angle = degree * Math.PI / 180
                    const x = Math.round(centre.x + (circle.width / 2 + 2) * Math.cos(angle))
                    const y = Math.round(centre.y + (circle.width / 2 + 2) * Math.sin(angle))
                    const a = shaded.pixel(x, y), b = plain.pixel(x, y)
                    if (Math.abs(a.r - b.r) + Math.abs(a.g - b.g) + Math.abs(a.b - b.b) > 0.01)
                        ++shadowed
                }
                compare(shadowed, 36, name + " is shadowed all round")
            }

            for (const name of names) {
                const button = control(view, name)
                const tip = button.labelStyle.helpTip
                mouseMove(button)
                tryVerify(() => tip.visible, 5000, name + " shows its help")
                compare(tip.text, button.title)
                mouseMove(bar, 2, 2)
                tryVerify(() => !tip.visible, 5000)
            }
        }

        function luminance(c) {
            const linear = v => v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
            return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b)
        }

        // The send glyph's ink, as drawn, sits in the middle of its circle and
        // reads against it at 4.5:1 or more.
        function test_sendGlyphSitsInTheMiddleOfItsCircle() {
            const view = live()
            const shutter = control(view, "shutterControl")
            mouseClick(shutter)
            tryVerify(() => view.controller.state === CameraViewController.Captured)
            const circle = findChild(shutter, "controlCircle")
            tryVerify(() => Qt.colorEqual(circle.color, shutter.tint))
            const bar = control(view, "controlBar")
            verify(FrameTesting.waitForFrame(bar))
            const image = grabImage(bar)
            const centre = circle.mapToItem(bar, circle.width / 2, circle.height / 2)
            const radius = circle.width / 2
            // The circle's own colour, just inside its edge on the left.
            const fill = image.pixel(Math.round(centre.x - radius + 4), Math.round(centre.y))
            let brightest = fill
            for (let y = centre.y - radius; y < centre.y + radius; ++y) {
                for (let x = centre.x - radius; x < centre.x + radius; ++x) {
                    const pixel = image.pixel(Math.round(x), Math.round(y))
                    if (luminance(pixel) > luminance(brightest))
                        brightest = pixel
                }
            }
            const contrast = (luminance(brightest) + 0.05) / (luminance(fill) + 0.05)
            verify(contrast >= 4.5, "the glyph reads at " + contrast.toFixed(2) + ":1 on its circle")
            // Ink: pixels past halfway from the circle's colour to the glyph's.
            const threshold = (luminance(fill) + luminance(brightest)) / 2
            let left = Infinity, right = -Infinity, top = Infinity, bottom = -Infinity
            for (let y = Math.round(centre.y - radius + 3); y < centre.y + radius - 3; ++y) {
                for (let x = Math.round(centre.x - radius + 3); x < centre.x + radius - 3; ++x) {
                    if (luminance(image.pixel(x, y)) > threshold) {
                        left = Math.min(left, x)
                        right = Math.max(right, x + 1)
                        top = Math.min(top, y)
                        bottom = Math.max(bottom, y + 1)
                    }
                }
            }
            verify(right - left > radius / 2, "the glyph is drawn")
            verify(Math.abs((left + right) / 2 - centre.x) <= 1.5,
                   "ink centre x " + (left + right) / 2 + ", circle centre x " + centre.x)
            verify(Math.abs((top + bottom) / 2 - centre.y) <= 1.5,
                   "ink centre y " + (top + bottom) / 2 + ", circle centre y " + centre.y)
            // The plane points right (the symbol's up-and-right plane turned by
            // 45°): its tip, the rightmost ink, is level with the middle.
            let tip = []
            for (let y = top; y < bottom; ++y)
                if (luminance(image.pixel(right - 1, y)) > threshold)
                    tip.push(y)
            const tipY = (tip[0] + tip[tip.length - 1] + 1) / 2
            verify(Math.abs(tipY - centre.y) <= radius * 0.15, "the tip at y " + tipY + ", the middle at " + centre.y)
        }

        function test_controlsFollowTheCapture() {
            const view = live()
            const shutter = control(view, "shutterControl")
            const other = control(view, "switchControl")
            compare(control(view, "closeControl").Accessible.name, "Close Camera")
            compare(shutter.symbol, "circle.inset.filled")
            compare(shutter.Accessible.name, "Take Photo")
            compare(shutter.symbolRotation, 0)
            compare(other.symbol, "arrow.triangle.2.circlepath.circle")
            compare(other.Accessible.name, "Switch Camera")
            stage.capture(testCase, "camera-live")

            mouseClick(shutter)
            tryVerify(() => view.controller.state === CameraViewController.Captured)
            compare(shutter.symbol, "paperplane.circle.fill")
            compare(shutter.Accessible.name, "Send Photo")
            compare(shutter.symbolRotation, 45)
            compare(other.symbol, "arrow.triangle.2.circlepath.camera")
            // The shutter's white flash has come and gone.
            tryVerify(() => !findChild(view.Window.window.contentItem, "mivoraFlashLayer"))
            stage.capture(testCase, "camera-captured")

            sent.target = view
            sent.clear()
            mouseClick(shutter)
            mouseClick(shutter)
            compare(sent.count, 2)
            compare(sent.signalArguments[0][0], view.controller.capturedImage)

            mouseClick(other) // retake
            tryVerify(() => view.controller.state === CameraViewController.Live)
            compare(shutter.symbol, "circle.inset.filled")
        }

        function test_unavailableShowsTheSymbolAndTheSheet() {
            CameraTesting.useFake(false, true)
            const view = open()
            tryVerify(() => view.controller.state === CameraViewController.Unavailable)
            verify(control(view, "unavailableSymbol").visible)
            tryVerify(() => view.unavailableSheet.isPresented && view.unavailableSheet.content)
            const sheet = view.unavailableSheet.content
            compare(sheet.title, "Camera not avaible")
            verify(sheet.message.startsWith("Camera not avaible. Please go to Settings > "))
            tryVerify(() => view.unavailableSheet.popup.opened && !view.unavailableSheet.popup.enter.running)
            stage.capture(testCase, "camera-unavailable", view.Window.window.contentItem)
        }

        // The sheet closes by its Cancel, as the library's other sheets do,
        // also by the keyboard; its texts are in the text font.
        function test_unavailableSheetHasACancel() {
            CameraTesting.useFake(false, true)
            const view = open()
            tryVerify(() => view.unavailableSheet.popup.opened && !view.unavailableSheet.popup.enter.running)
            const sheet = view.unavailableSheet.content
            const cancel = findChild(sheet, "cancelButton")
            verify(cancel !== null && cancel.visible, "no Cancel")
            compare(cancel.text, StandardButtons.localizedTitle("Button.Cancel"))
            const textFont = Fonts.system(Fonts.TextStyle.body, Fonts.Design.default_, Fonts.Weight.regular).family
            const texts = []
            // Symbols (drawn from the icon font) aside.
            const collect = item => {
                if (!item.visible || item.glyph !== undefined)
                    return
                if (item.textFormat !== undefined && item.text !== "")
                    texts.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    collect(item.children[i])
            }
            collect(sheet)
            verify(texts.length >= 4, "texts: " + texts.length)
            for (const text of texts)
                compare(text.font.family, textFont, "\"" + text.text + "\" in another font")
            cancel.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryVerify(() => !view.unavailableSheet.isPresented)
        }

        // A control under a resting pointer when the unavailable sheet comes
        // over it shows no help through the sheet, whatever Qt Quick's hover
        // says of it.
        function test_noHelpShowsThroughTheSheet() {
            CameraTesting.useFake(false, true)
            CameraTesting.holdDeviceProbes()
            // As the attach flow shows it: the screen in a cover, the sheet over
            // that, rising under a pointer that rests where the switch will be.
            mouseMove(stage, stage.width - 40, stage.height - 50)
            const cover = createTemporaryObject(cameraCover, stage)
            cover.isPresented = true
            let view = null
            tryVerify(() => (view = findChild(stage.Window.window.contentItem, "cameraView")) !== null && view.visible)
            const button = control(view, "switchControl")
            tryVerify(() => button.labelStyle.hovered)
            CameraTesting.releaseDeviceProbes()
            tryVerify(() => view.unavailableSheet.popup.opened && !view.unavailableSheet.popup.enter.running)
            verify(FrameTesting.waitForFrame(view))
            verify(!button.labelStyle.hovered, "hovered under the sheet")
            verify(!button.labelStyle.helpTip.visible, "the help shows through the sheet")
            mouseMove(stage, 1, 1)
            cover.isPresented = false
            tryVerify(() => findChild(stage.Window.window.contentItem, "cameraView") === null)
        }

        // Presented as the attach flow presents it (a cover whose screen is built
        // before it is shown): the sheet still opens, over the screen, and the
        // shutter is dimmed and does nothing.
        function test_unavailableSheetOpensOverThePresentedScreen() {
            CameraTesting.useFake(false, true)
            const cover = createTemporaryObject(cameraCover, stage)
            cover.isPresented = true
            let view = null
            tryVerify(() => (view = findChild(stage.Window.window.contentItem, "cameraView")) !== null)
            tryVerify(() => view.controller.state === CameraViewController.Unavailable)
            tryVerify(() => view.unavailableSheet.popup.opened && !view.unavailableSheet.popup.enter.running)
            compare(view.unavailableSheet.content.title, "Camera not avaible")
            // Where the screen stands once it has moved in, not where it started.
            const top = view.unavailableSheet.content.mapToItem(null, 0, 0).y
            verify(top >= 0 && top < view.Window.height / 2, "on screen: " + top)
            const shutter = control(view, "shutterControl")
            verify(!shutter.enabled)
            compare(shutter.opacity, 0.5)
            stage.capture(testCase, "camera-unavailable-presented", view.Window.window.contentItem)
            cover.isPresented = false
            tryVerify(() => findChild(stage.Window.window.contentItem, "cameraView") === null)
        }

        // The cover shows at once while the system still probes its cameras,
        // the GUI thread not waiting for it, and goes live once it has ended.
        function test_theCoverShowsAtOnceWhileTheCamerasAreProbed() {
            CameraTesting.useFake(true, true)
            CameraTesting.holdDeviceProbes()
            const cover = createTemporaryObject(cameraCover, stage)
            cover.isPresented = true
            let view = null
            tryVerify(() => (view = findChild(stage.Window.window.contentItem, "cameraView")) !== null && view.visible)
            compare(view.controller.state, CameraViewController.Starting)
            compare(CameraTesting.guiThreadProbes(), 0)
            CameraTesting.releaseDeviceProbes()
            tryVerify(() => view.controller.state === CameraViewController.Live)
            compare(CameraTesting.guiThreadProbes(), 0)
            cover.isPresented = false
            tryVerify(() => findChild(stage.Window.window.contentItem, "cameraView") === null)
        }

        function cleanup() {
            CameraTesting.releaseDeviceProbes()
        }

        function test_qtBackendWithoutCamerasIsUnavailable() {
            if (CameraTesting.qtHasCameras())
                skip("this machine has a camera")
            CameraTesting.useQt()
            const view = open()
            tryVerify(() => view.controller.state === CameraViewController.Unavailable)
            tryVerify(() => view.controller.sheetPresented)
        }

        function test_takePictureOutsideTheScreenDoesNothing() {
            outside.Environment.takePicture()
            compare(outside.taken, 0)
            outside.Environment.takePicture = function () { outside.taken += 1 }
            outside.Environment.takePicture()
            compare(outside.taken, 1)
            outside.Environment.takePicture = undefined
            outside.Environment.takePicture()
            compare(outside.taken, 1)
        }
    }
}
