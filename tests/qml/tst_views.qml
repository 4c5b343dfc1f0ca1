import QtQuick
import QtQuick.Layouts
import QtTest
import MivoraChat

Item {
    id: root
    width: 640
    height: 560

    ScreenshotStage {
        id: stage
        anchors.fill: parent
    }

    Component {
        id: emptyComponent
        ContentUnavailableView {
            title: "No **chats**"
            symbol: "tray"
            message: "Button.Delete <b>not</b> bold"
        }
    }

    Component {
        id: emptyWithActionComponent
        ContentUnavailableView {
            property int taps: 0
            title: "Chat not available"
            symbol: "exclamationmark.triangle"
            message: "Check the connection and try again."
            action: function () {
                taps += 1
            }
            Text {
                text: "Extra content"
                color: "gray"
            }
        }
    }

    // An action that runs until the test lets it go.
    Component {
        id: emptyWithHeldActionComponent
        ContentUnavailableView {
            property int runs: 0
            property var release: null
            title: "Chat not available"
            symbol: "exclamationmark.triangle"
            message: "Check the connection and try again."
            action: function () {
                runs += 1
                return new Promise(resolve => { release = resolve })
            }
        }
    }

    // A title that wraps, no message, and content under them.
    Component {
        id: wrappedTitleComponent
        ContentUnavailableView {
            property alias block: block
            width: 240
            symbol: "tray"
            title: "Nothing here yet, come back later on"
            Rectangle {
                id: block
                width: 40
                height: 20
                color: "gray"
            }
        }
    }

    Component {
        id: cameraComponent
        CameraUnavailableView {}
    }

    Component {
        id: sliderComponent
        TextSlider {
            property Component style: Environment.textSliderStyle
            value: 500
            from: 200
            to: 1500
            step: 1
        }
    }

    Component {
        id: hiddenRowComponent
        Row {
            property alias middle: middle
            spacing: 0
            Rectangle { width: 30; height: 30; color: "red" }
            Rectangle { id: middle; width: 40; height: 30; color: "green" }
            Rectangle { width: 50; height: 30; color: "blue" }
        }
    }

    Component {
        id: verticalReaderComponent
        FittingGeometryReader {
            property alias text: label
            width: 150
            axis: Qt.Vertical
            Text {
                id: label
                wrapMode: Text.Wrap
                text: "A text of several lines that wraps inside the offered width."
            }
        }
    }

    Component {
        id: horizontalReaderComponent
        FittingGeometryReader {
            property alias text: label
            height: 40
            axis: Qt.Horizontal
            Text {
                id: label
                text: "Label"
            }
        }
    }

    Component {
        id: environmentComponent
        Item {
            property alias middle: middle
            property alias leaf: leaf
            Environment.colorScheme: Ui.ColorScheme.dark
            Item {
                id: middle
                Item {
                    id: leaf
                    property int scheme: Environment.colorScheme
                }
            }
        }
    }

    TestCase {
        id: testCase
        name: "Views"
        when: windowShown

        function test_emptyStateShowsTextsAsGivenAndNoButton() {
            const view = createTemporaryObject(emptyComponent, stage)
            verify(view.actionButton === null)
            // Shown character for character.
            const texts = findTexts(view)
            for (const shown of ["No **chats**", "Button.Delete <b>not</b> bold"]) {
                const text = texts.find(t => t.text === shown)
                verify(text !== undefined, shown)
                compare(text.textFormat, Text.PlainText)
            }
        }

        function test_emptyStateButtonRunsTheAction() {
            const view = createTemporaryObject(emptyWithActionComponent, stage, { x: 100, y: 40 })
            verify(view.actionButton !== null)
            mouseClick(view.actionButton)
            compare(view.taps, 1)
            tryVerify(() => !view.actionButton.isRunning)
        }

        // A host's own image in place of the symbol.
        function test_emptyStateShowsAnImageOfTheCaller() {
            const view = createTemporaryObject(emptyComponent, stage,
                                               { image: "qrc:/mivora.chat.sdk/images/VantiroLogo.svg" })
            const image = findChild(view, "image")
            tryCompare(image, "status", Image.Ready)
            verify(image.visible && image.paintedHeight > 0)
            const picture = findChild(view, "picture")
            verify(picture.visible && picture.height >= image.height)
        }

        // A wrapped title keeps its lines at the leading edge, the block centred;
        // the empty message keeps its place between the title and the content.
        function test_wrappedTitleAndEmptyMessage() {
            const view = createTemporaryObject(wrappedTitleComponent, stage, { x: 20, y: 20 })
            const title = findTexts(view).find(t => t.text === view.title)
            verify(title.lineCount >= 2, "lines " + title.lineCount)
            const left = title.mapToItem(view, 0, 0).x
            verify(Math.abs(left * 2 + title.width - view.width) <= 1, "the block centred: " + left + "+" + title.width)
            // The first dark pixel of each line: all at the same place.
            // (The stage's grab: that of a nested item is not where the item is.)
            waitForRendering(view)
            const shot = grabImage(stage)
            const origin = title.mapToItem(stage, 0, 0)
            const starts = []
            const line = title.height / title.lineCount
            for (let i = 0; i < title.lineCount; ++i) {
                let first = -1
                for (let x = 0; x < title.width && first < 0; ++x) {
                    for (let y = Math.round(i * line); y < Math.round((i + 1) * line) && first < 0; ++y) {
                        if (ChatThemeProvider.contrast(shot.pixel(origin.x + x, origin.y + y), stage.color) > 2)
                            first = x
                    }
                }
                starts.push(first)
            }
            verify(starts.every(x => x >= 0 && Math.abs(x - starts[0]) <= 2), "lines start at " + starts)
            const titleBottom = title.mapToItem(view, 0, title.height).y
            compare(Math.round(view.block.mapToItem(view, 0, 0).y - titleBottom), 32)
        }

        // Only the button lights up under the pointer: over the message and the
        // title nothing changes on screen; over the button it does.
        function test_onlyTheButtonHovers() {
            const view = createTemporaryObject(emptyWithActionComponent, stage, { x: 100, y: 40 })
            const message = findTexts(view).find(t => t.text === view.message)
            mouseMove(stage, 2, 2)
            waitForRendering(view)
            const plain = grabImage(view)
            mouseMove(message, message.width / 2, message.height / 2)
            waitForRendering(view)
            verify(grabImage(view).equals(plain), "the message lit up")
            const button = view.actionButton
            mouseMove(button, button.width / 2, button.height / 2)
            const hover = findChild(view, "actionHover")
            tryVerify(() => hover !== null && hover.hovered, 5000, "the button took no hover")
            waitForRendering(view)
            verify(!grabImage(view).equals(plain), "the button did not light up")
            mouseMove(stage, 2, 2)
        }

        // While its action runs the button is drawn busy, takes no press and
        // does not light up under the pointer; once it has ended it does again.
        function test_aBusyButtonTakesNoPressAndNoHover() {
            const view = createTemporaryObject(emptyWithHeldActionComponent, stage, { x: 100, y: 40 })
            const button = view.actionButton
            const hover = findChild(view, "actionHover")
            mouseMove(button, button.width / 2, button.height / 2)
            tryVerify(() => hover.visible, 5000, "the button took no hover")
            mouseClick(button)
            compare(view.runs, 1)
            verify(button.isRunning)
            compare(button.opacity, 0.5)
            mouseMove(button, button.width / 2 + 1, button.height / 2)
            verify(!hover.visible, "a busy button lit up")
            mouseClick(button)
            compare(view.runs, 1, "a busy button took a press")
            view.release()
            tryVerify(() => !button.isRunning)
            tryVerify(() => hover.visible, 5000, "no hover once it ended")
            mouseClick(button)
            compare(view.runs, 2)
            view.release()
            tryVerify(() => !button.isRunning)
            mouseMove(stage, 2, 2)
        }

        function test_cameraUnavailable() {
            const view = createTemporaryObject(cameraComponent, stage)
            compare(view.title, "Camera not avaible")
            compare(view.message, "Camera not avaible. Please go to Settings > " + Qt.application.displayName
                    + " > Camera")
            compare(view.symbol, "questionmark.video")
            const spy = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "retryRequested" })
            mouseClick(view.actionButton)
            compare(spy.count, 1)
            // The name is read once per process: a later view keeps it.
            const name = Qt.application.displayName
            Qt.application.displayName = "Renamed"
            try {
                const later = createTemporaryObject(cameraComponent, stage)
                compare(later.message, view.message)
            } finally {
                Qt.application.displayName = name
            }
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        function findTexts(item) {
            let found = []
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.text !== undefined && child.textFormat !== undefined && child.font !== undefined
                        && child.lineCount !== undefined)
                    found.push(child)
                found = found.concat(findTexts(child))
            }
            return found
        }

        function test_longTitleWrapsInsideTheView() {
            const view = createTemporaryObject(emptyComponent, stage,
                                               { width: 150, title: "No Pending Notifications", symbol: "" })
            const title = findTexts(view).find(t => t.text === "No Pending Notifications")
            verify(title.lineCount >= 2, "wrapped: " + title.lineCount + " lines")
            verify(!title.truncated)
            const left = title.mapToItem(view, 0, 0).x
            verify(left >= 0 && left + title.width <= view.width, "title spans " + left + "+" + title.width)
            verify(title.contentWidth <= title.width + 0.5, "lines " + title.contentWidth + " wide in " + title.width)
            // No symbol: nothing drawn and no room kept for it.
            const image = view.children[0].children[0]
            verify(!image.visible)
        }

        // Both kinds of empty state, side by side: each draws its texts (ink in
        // every text's box) and its button one under the other, none over
        // another, all inside the view.
        function test_emptyStatesDrawTheirPartsInsideTheView() {
            const left = createTemporaryObject(emptyWithActionComponent, stage, { x: 10, y: 20, width: 300 })
            const right = createTemporaryObject(cameraComponent, stage, { x: 330, y: 20, width: 300 })
            waitForRendering(stage)
            const image = grabImage(stage)
            for (const view of [left, right]) {
                const background = image.pixel(Math.round(view.x + 2), Math.round(view.y + 2))
                // A button (the camera sheet's Cancel too) is one part.
                const buttons = [view.actionButton].concat(view.cancelButton ? [view.cancelButton] : [])
                const inButtons = [].concat(...buttons.map(b => findTexts(b)))
                const parts = findTexts(view).filter(t => t.visible && t.text !== "" && !inButtons.includes(t))
                const boxes = parts.map(t => ({ name: t.text, box: t.mapToItem(stage, 0, 0, t.width, t.height) }))
                for (const b of buttons)
                    boxes.push({ name: "button", box: b.mapToItem(stage, 0, 0, b.width, b.height) })
                boxes.sort((a, b) => a.box.y - b.box.y)
                for (let i = 0; i < boxes.length; ++i) {
                    const box = boxes[i].box
                    verify(box.x >= view.x - 0.5 && box.x + box.width <= view.x + view.width + 0.5,
                           boxes[i].name + " inside the view")
                    if (i > 0) {
                        const above = boxes[i - 1].box
                        verify(above.y + above.height <= box.y + 0.5, boxes[i].name + " under " + boxes[i - 1].name)
                    }
                }
                for (const part of boxes.filter(b => b.name !== "button")) {
                    let ink = 0
                    for (let y = Math.ceil(part.box.y); y < part.box.y + part.box.height; ++y) {
                        for (let x = Math.ceil(part.box.x); x < part.box.x + part.box.width; ++x) {
                            const p = image.pixel(x, y)
                            if (Math.abs(p.r - background.r) + Math.abs(p.g - background.g)
                                    + Math.abs(p.b - background.b) > 0.3)
                                ++ink
                        }
                    }
                    verify(ink > 10, "\"" + part.name + "\" is drawn")
                }
            }
            stage.capture(testCase, "empty-states")
        }

        Component {
            id: borderedParent
            Item {
                Environment.textSliderStyle: TextSliderStyles.bordered
            }
        }

        Component {
            id: textMeasure
            Text {}
        }

        function test_borderedSliderKeepsTheWidthOfItsUpperBound() {
            const parent = createTemporaryObject(borderedParent, stage)
            const slider = createTemporaryObject(sliderComponent, parent)
            tryVerify(() => slider.styleItem !== null)
            compare(slider.style, TextSliderStyles.bordered)
            const field = slider.styleItem.children[2]
            const upper = createTemporaryObject(textMeasure, stage, { text: "1500", font: field.font })
            verify(slider.styleItem.implicitWidth >= upper.implicitWidth + 20,
                   slider.styleItem.implicitWidth + " < " + upper.implicitWidth + " + 20")
            const before = slider.styleItem.implicitWidth
            slider.value = 1
            compare(field.input.text, "1")
            compare(slider.styleItem.implicitWidth, before)
            // A nearer plain style wins.
            const inner = createTemporaryObject(sliderComponent, parent)
            inner.Environment.textSliderStyle = TextSliderStyles.plain
            compare(inner.style, TextSliderStyles.plain)
        }

        function test_plainIsTheDefaultStyle() {
            const slider = createTemporaryObject(sliderComponent, stage)
            tryVerify(() => slider.styleItem !== null)
            compare(slider.style, TextSliderStyles.plain)
            compare(slider.styleItem.input.text, "500")
            compare(slider.styleItem.implicitWidth, slider.styleItem.input.implicitWidth)
        }

        function test_screenshotSliderStyles() {
            const phases = [Ui.TextSliderPhase.ended, Ui.TextSliderPhase.editing, Ui.TextSliderPhase.dragging]
            const parent = createTemporaryObject(borderedParent, stage)
            for (let i = 0; i < phases.length; ++i) {
                createTemporaryObject(sliderComponent, stage, { x: 20, y: 20 + i * 60, phase: phases[i] })
                createTemporaryObject(sliderComponent, parent, { x: 200, y: 20 + i * 60, phase: phases[i] })
            }
            wait(400) // the border fades in with the standard animation
            stage.capture(testCase, "slider-styles")
        }

        function test_screenshotStandardButtons() {
            const grid = createTemporaryObject(buttonGrid, stage)
            verify(grid.width <= stage.width, "the grid is " + grid.width + " wide")
            stage.capture(testCase, "standard-buttons")
        }

        Component {
            id: buttonGrid
            Grid {
                columns: 3
                spacing: 8
                padding: 12
                Repeater {
                    model: StandardButtons.allCases()
                    StandardButton {
                        required property int modelData
                        type: modelData
                    }
                }
            }
        }

        function test_standardButtonKinds() {
            const button = createTemporaryObject(standardComponent, stage, { type: Ui.StandardButtonType.delete_ })
            compare(button.role, StandardButtons.ButtonRole.destructive)
            compare(button.symbolName, "trash")
            // The library's own text when the host has none.
            verify(button.text !== "Button.Delete")
            compare(button.text, StandardButtons.localizedTitle("Button.Delete"))
            button.type = Ui.StandardButtonType.share
            button.title = "Share.Now"
            button.symbol = "square.and.arrow.up.fill"
            compare(button.role, StandardButtons.ButtonRole.none)
            compare(button.text, "Share.Now")
            compare(button.symbolName, "square.and.arrow.up.fill")
            button.type = Ui.StandardButtonType.cancel
            compare(button.role, StandardButtons.ButtonRole.cancel)
        }

        Component {
            id: standardComponent
            StandardButton {}
        }

        Component {
            id: labelButtonComponent
            LabelButton {
                titleKey: "Button.Add"
                symbolName: "plus"
            }
        }

        // A labelled button takes an image of the caller's as its icon: drawn
        // in place of the symbol, at the title's height, leading it.
        function test_labelButtonShowsAnImage_data() {
            return [{ tag: "label button", component: labelButtonComponent },
                    { tag: "standard button", component: standardComponent }]
        }
        function test_labelButtonShowsAnImage(data) {
            const button = createTemporaryObject(data.component, stage, { x: 20, y: 20 })
            const symbol = findChild(button, "labelImage")
            verify(symbol !== null, "no image slot")
            verify(!symbol.visible)
            button.image = "qrc:/mivora.chat.sdk/images/VantiroLogo.svg"
            const image = findChild(button, "labelImage")
            tryCompare(image, "status", Image.Ready)
            verify(image.visible && image.paintedHeight > 0 && image.paintedWidth > 0)
            const title = findTexts(button).find(t => t.text === button.text)
            // As tall as the symbol it stands for.
            const glyph = button.contentItem.children[0]
            verify(glyph.size > 0)
            compare(image.height, glyph.size)
            tryVerify(() => image.mapToItem(button, image.width, 0).x <= title.mapToItem(button, 0, 0).x, 5000,
                      "the image leads the title")
            // The symbol gives way to it.
            const glyphs = findTexts(button).filter(t => t !== title && t.visible)
            compare(glyphs.length, 0)
        }

        function test_screenshotSeedSwatches() {
            const grid = createTemporaryObject(swatches, stage)
            stage.capture(testCase, "seed-swatches")
        }

        Component {
            id: swatches
            Grid {
                id: grid
                columns: 4
                spacing: 10
                padding: 16
                Repeater {
                    model: ["support", "sales", "billing", "Тема", "", "thread-42", "delivery", "returns"]
                    Rectangle {
                        required property string modelData
                        width: 56
                        height: 56
                        radius: 28
                        color: SeedColors.color(modelData, grid.Environment.colorScheme)
                        SymbolImage {
                            anchors.centerIn: parent
                            name: "bubble.left.and.bubble.right.fill"
                            size: 24
                            color: SystemPalette_.primary(grid.Environment.colorScheme)
                        }
                    }
                }
            }
        }

        function test_isHiddenKeepsItsPlace() {
            const row = createTemporaryObject(hiddenRowComponent, stage)
            compare(row.width, 120)
            row.middle.View.isHidden = true
            wait(0)
            compare(row.width, 120)
            compare(row.middle.opacity, 0)
            verify(!row.middle.enabled)
            row.middle.View.isHidden = false
            compare(row.middle.opacity, 1)
            verify(row.middle.enabled)
            // Unlike visible: false, which gives up the place.
            row.middle.visible = false
            tryCompare(row, "width", 80)
        }

        Component {
            id: measuredComponent
            Rectangle {
                readonly property size saved: SaveSize.size
                width: 60
                height: 30
            }
        }

        function test_saveSizeWritesOnceWhenItAppears() {
            const item = createTemporaryObject(measuredComponent, stage, { visible: false })
            compare(item.saved, Qt.size(0, 0))
            item.visible = true
            compare(item.saved, Qt.size(60, 30))
            item.width = 90
            compare(item.saved, Qt.size(60, 30))
        }

        function test_fittingReaders() {
            const vertical = createTemporaryObject(verticalReaderComponent, stage)
            compare(vertical.implicitHeight, 10, "10 until measured")
            tryVerify(() => vertical.height > 10)
            compare(vertical.width, 150)
            compare(vertical.text.width, 150)
            verify(vertical.text.lineCount > 1)
            compare(vertical.height, vertical.text.implicitHeight)

            const horizontal = createTemporaryObject(horizontalReaderComponent, stage)
            compare(horizontal.implicitWidth, 10)
            tryCompare(horizontal, "width", horizontal.text.implicitWidth)
            compare(horizontal.text.height, 40)
            horizontal.text.text = "A longer label"
            tryCompare(horizontal, "width", horizontal.text.implicitWidth)
        }

        function test_environmentNearestWinsAndResets() {
            const tree = createTemporaryObject(environmentComponent, stage)
            compare(tree.leaf.scheme, Ui.ColorScheme.dark)
            tree.middle.Environment.colorScheme = Ui.ColorScheme.light
            compare(tree.leaf.scheme, Ui.ColorScheme.light)
            tree.middle.Environment.colorScheme = undefined
            compare(tree.leaf.scheme, Ui.ColorScheme.dark)
        }
    }
}
