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
        id: viewerComponent
        LoggerView {
            anchors.fill: parent
        }
    }

    Component {
        id: popupComponent
        LogPopup {
            x: 15
            y: 20
            width: 360
        }
    }

    Component {
        id: dumpComponent
        DumpView {
            x: 16
            y: 16
        }
    }

    Component {
        id: menuTarget
        Rectangle {
            property alias menu: menu
            width: 200
            height: 80
            color: "#ddd"
            ContextMenu {
                id: menu
                preview: Component {
                    Text { objectName: "previewText"; text: "Preview" }
                }
                menuItems: Component {
                    Text { text: "Copy" }
                }
            }
        }
    }

    // Seven events, one of each level, oldest first; the error one carries an error.
    function allLevels() {
        const messages = ["Connected to **socket**", "Loaded 12 sessions", "Slow answer: 2.4 s",
                          "Upload failed", "Store corrupted", "Heartbeat sent", "Entered ChatView"]
        let events = []
        for (let level = 0; level < 7; ++level) {
            let event = { message: messages[level], level: level, secondsAgo: 60 - level * 5,
                          file: "MivoraChatSDK/ChatModel.cpp", line: 100 + level, tags: level % 2 ? ["net"] : ["ui"] }
            if (level === 3)
                event.error = "The network connection was lost."
            events.push(event)
        }
        return events
    }

    function rowAt(viewer, index) {
        const list = viewer.list
        for (let i = 0; i < list.contentItem.children.length; ++i) {
            const child = list.contentItem.children[i]
            if (child.index === index && child.visible && child.event !== undefined)
                return child
        }
        return null
    }

    TestCase {
        id: testCase
        name: "LogViews"
        when: windowShown

        function test_emptyViewerDisablesItsToolbar() {
            const viewModel = LogTesting.makeViewer("", [])
            const viewer = createTemporaryObject(viewerComponent, stage, { viewModel: viewModel })
            const empty = findChild(viewer, "emptyText")
            verify(empty.visible)
            compare(empty.text, "Logs will show up here!")
            compare(findChild(viewer, "title").text, "0 Events")
            verify(!findChild(viewer, "toolbar").enabled)
            const spy = createTemporaryQmlObject("import QtTest; SignalSpy {}", testCase)
            spy.target = viewModel
            spy.signalName = "shared"
            mouseClick(findChild(viewer, "share"))
            mouseClick(findChild(viewer, "filter"))
            compare(spy.count, 0)
            verify(!viewModel.isPresentedFilter)
            stage.capture(testCase, "logviewer-empty")
        }

        function test_newestOnTopWithParityThatSwapsOnAppend() {
            const viewModel = LogTesting.makeViewer("UI", [{ message: "A" }, { message: "B" }, { message: "C" }])
            const viewer = createTemporaryObject(viewerComponent, stage, { viewModel: viewModel })
            compare(findChild(viewer, "title").text, "3 UI Events")
            tryVerify(() => rowAt(viewer, 2) !== null)
            const names = [0, 1, 2].map(i => rowAt(viewer, i).message)
            compare(names, ["C", "B", "A"])
            const even = LogViews.rowFill(0, Ui.ColorScheme.dark)
            const odd = LogViews.rowFill(1, Ui.ColorScheme.dark)
            verify(!Qt.colorEqual(even, odd))
            const c = rowAt(viewer, 0)
            compare(findChild(c, "card").parity, 0)
            compare(findChild(rowAt(viewer, 1), "card").parity, 1)
            verify(rowAt(viewer, 0).y < rowAt(viewer, 1).y)
            LogTesting.append(viewModel, { message: "D" })
            tryCompare(findChild(viewer, "title"), "text", "4 UI Events")
            tryCompare(rowAt(viewer, 0), "message", "D")
            // C moved to position 1 and took the odd colour.
            compare(c.index, 1)
            compare(findChild(c, "card").parity, 1)
        }

        function test_minimalSwitch() {
            const viewModel = LogTesting.makeViewer("", [{ message: "one", secondsAgo: 29 }])
            const viewer = createTemporaryObject(viewerComponent, stage, { viewModel: viewModel })
            const layout = findChild(viewer, "layout")
            compare(layout.symbol, "list.bullet.circle.fill")
            tryVerify(() => rowAt(viewer, 0) !== null)
            verify(findChild(rowAt(viewer, 0), "header") !== null)
            mouseClick(layout)
            compare(layout.symbol, "list.bullet.circle")
            verify(viewModel.isMinimal)
            tryVerify(() => findChild(rowAt(viewer, 0), "offset") !== null)
            tryVerify(() => findChild(rowAt(viewer, 0), "header") === null)
            // The named relative form, as the platform writes it.
            const when = findChild(rowAt(viewer, 0), "offset").text
            verify(/^\d+ seconds ago$/.test(when), when)
        }

        function test_shareHandsTheFilteredExport() {
            const viewModel = LogTesting.makeViewer("Network", allLevels())
            LogTesting.setFilter(viewModel, ["net"])
            const viewer = createTemporaryObject(viewerComponent, stage, { viewModel: viewModel })
            compare(findChild(viewer, "title").text, "3 Network Events")
            const spy = createTemporaryQmlObject("import QtTest; SignalSpy {}", testCase)
            spy.target = viewModel
            spy.signalName = "shared"
            mouseClick(findChild(viewer, "share"))
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], LogTesting.blob(viewModel))
            compare(spy.signalArguments[0][0].split("\n").length, 3)
        }

        function test_markupInARowShowsLiterally() {
            const viewModel = LogTesting.makeViewer("", [{ message: "<b>x</b> **y**", file: "<i>f</i>.cpp" }])
            const viewer = createTemporaryObject(viewerComponent, stage, { viewModel: viewModel })
            tryVerify(() => rowAt(viewer, 0) !== null)
            const event = rowAt(viewer, 0).event
            compare(event.messageText.textFormat, Text.PlainText)
            verify(event.messageText.text.endsWith("<b>x</b> **y**"))
            const file = findChild(event, "file")
            compare(file.textFormat, Text.PlainText)
            compare(file.text, "<i>f</i>.cpp")
        }

        function test_headerElidesAtItsStartAndNeverWraps() {
            const longFile = "MivoraChatSDK/" + "VeryLongFolderName/".repeat(12) + "ChatModel.cpp"
            const viewModel = LogTesting.makeViewer("", [{ message: "m", file: longFile, line: 777, error: "bad" }])
            const viewer = createTemporaryObject(viewerComponent, stage, { viewModel: viewModel })
            tryVerify(() => rowAt(viewer, 0) !== null)
            const event = rowAt(viewer, 0).event
            const header = findChild(event, "header")
            const file = findChild(event, "file")
            verify(file.truncated)
            compare(file.elide, Text.ElideLeft)
            compare(file.lineCount, 1)
            const line = findChild(event, "line")
            const date = findChild(event, "date")
            const alarm = findChild(event, "alarm")
            verify(alarm.visible)
            // Line, date and the alarm keep their place inside the row.
            verify(alarm.mapToItem(event, 0, 0).x + alarm.width <= event.width)
            verify(line.mapToItem(event, 0, 0).x > file.mapToItem(event, 0, 0).x)
            compare(header.height, Math.max(date.height, Math.round(Fonts.size(Fonts.TextStyle.caption2) * 1.3)))
            compare(line.lineCount, 1)
            compare(date.lineCount, 1)
            compare(findChild(event, "error").text, "\u{1F6A8}bad")
        }

        function test_filterSheetAppliesOrDropsItsCopy() {
            const viewModel = LogTesting.makeViewer("", allLevels())
            const viewer = createTemporaryObject(viewerComponent, stage, { viewModel: viewModel })
            mouseClick(findChild(viewer, "filter"))
            tryVerify(() => viewer.filterSheet.opened)
            let sheet = findChild(viewer.filterSheet.contentItem, "chips")
            tryVerify(() => sheet.count === 2)
            mouseClick(sheet.itemAtIndex(0))
            verify(sheet.itemAtIndex(0).selected)
            compare(sheet.itemAtIndex(0).symbol, "checkmark")
            // Escape drops the copy.
            keyClick(Qt.Key_Escape)
            tryVerify(() => !viewer.filterSheet.visible)
            verify(!viewModel.isPresentedFilter)
            compare(LogTesting.filter(viewModel), [])

            mouseClick(findChild(viewer, "filter"))
            tryVerify(() => viewer.filterSheet.opened)
            sheet = findChild(viewer.filterSheet.contentItem, "chips")
            tryVerify(() => sheet.count === 2)
            verify(!sheet.itemAtIndex(0).selected)
            mouseClick(sheet.itemAtIndex(1))
            const apply = findChild(viewer.filterSheet.contentItem, "apply")
            verify(findChild(viewer.filterSheet.contentItem, "clear").visible)
            stage.capture(testCase, "logfilter-selected")
            mouseClick(apply)
            tryVerify(() => !viewer.filterSheet.visible)
            compare(LogTesting.filter(viewModel), ["net"])
            compare(findChild(viewer, "title").text, "3 Events")
        }

        function test_filterChipsScrollWithAVisibleIndicator() {
            let events = []
            for (let i = 0; i < 30; ++i)
                events.push({ message: "Event " + i, level: 0, tags: ["tag" + i] })
            const viewModel = LogTesting.makeViewer("", events)
            const viewer = createTemporaryObject(viewerComponent, stage, { viewModel: viewModel })
            mouseClick(findChild(viewer, "filter"))
            tryVerify(() => viewer.filterSheet.opened)
            const chips = findChild(viewer.filterSheet.contentItem, "chips")
            tryVerify(() => chips.count === 30)
            verify(chips.contentHeight > chips.height, "more chips than fit")
            const indicator = findChild(chips, "chipsIndicator")
            verify(indicator, "a vertical indicator on the chips")
            // Dragged and held: the list moves and the indicator shows.
            const x = chips.width / 2
            mousePress(chips, x, chips.height - 20)
            for (let step = 1; step <= 10; ++step)
                mouseMove(chips, x, chips.height - 20 - step * 20)
            tryVerify(() => indicator.active && indicator.contentItem.opacity > 0.5, 2000, "shown while moving")
            verify(chips.contentY > 0)
            const shots = stage.capture(testCase, "logfilter-scrolled", viewer.filterSheet.contentItem)
            const bar = indicator.mapToItem(viewer.filterSheet.contentItem, indicator.width / 2,
                                            indicator.contentItem.y + indicator.contentItem.height / 2)
            for (let i = 0; i < 2; ++i) {
                const on = shots[i].pixel(Math.round(bar.x), Math.round(bar.y))
                const beside = shots[i].pixel(Math.round(bar.x) - 4 - Math.round(indicator.width), Math.round(bar.y))
                verify(Math.abs(on.r - beside.r) + Math.abs(on.g - beside.g) + Math.abs(on.b - beside.b) > 0.15,
                       (i ? "dark" : "light") + ": the indicator shows: " + on + " beside " + beside)
            }
            mouseRelease(chips, x, chips.height - 220)
        }

        function test_popupShowsCardThenClearsItself() {
            const popup = createTemporaryObject(popupComponent, stage)
            compare(popup.height, 0)
            verify(popup.card === null)
            popup.event = LogTesting.makeEvent({ message: "Saved <b>draft</b> as **Draft 2**", level: 0 })
            tryVerify(() => popup.card !== null)
            const message = findChild(popup.card, "message")
            verify(message.readOnly)
            verify(message.selectByMouse)
            compare(message.getText(0, message.length), "Saved <b>draft</b> as Draft 2")
            verify(!findChild(popup.card, "alarm").visible)
            compare(findChild(popup.card, "date").text, "now")
            wait(0)
            verify(popup.event !== undefined && popup.event !== null)
            tryVerify(() => popup.event === undefined || popup.event === null, 6000)
            verify(popup.card === null)
        }

        function test_popupScreenshots() {
            const plain = createTemporaryObject(popupComponent, stage)
            plain.event = LogTesting.makeEvent({ message: "Connected to **socket** `wss://chat`", level: 0 })
            const failed = createTemporaryObject(popupComponent, stage, { y: 200 })
            failed.event = LogTesting.makeEvent({
                message: "Upload failed for attachment photo_2024_05_10.jpg: the server answered 413",
                level: 3, error: "Payload too large", secondsAgo: 120 })
            tryVerify(() => failed.card !== null && plain.card !== null)
            verify(findChild(failed.card, "alarm").visible)
            stage.capture(testCase, "logpopup")
        }

        // The card is clipped to its rounded shape: the message tint, which spans
        // the card's width down to its bottom edge, leaves the corners to the
        // backdrop.
        function test_popupCardIsClippedToItsShape() {
            const popup = createTemporaryObject(popupComponent, stage)
            popup.event = LogTesting.makeEvent({ message: "Upload failed", level: 3 })
            tryVerify(() => popup.card !== null && popup.card.height > 0)
            waitForRendering(stage)
            const image = grabImage(stage)
            const left = popup.x
            const right = popup.x + popup.card.width - 1
            const bottom = popup.y + popup.card.height - 1
            const backdrop = image.pixel(5, bottom)
            const same = (a, b) => Math.abs(a.r - b.r) < 0.01 && Math.abs(a.g - b.g) < 0.01
                && Math.abs(a.b - b.b) < 0.01
            verify(same(image.pixel(left, bottom), backdrop), "bottom left corner " + image.pixel(left, bottom))
            verify(same(image.pixel(right, bottom), backdrop), "bottom right corner " + image.pixel(right, bottom))
            verify(same(image.pixel(left, popup.y), backdrop), "top left corner")
            // Inside the shape the tint shows.
            verify(!same(image.pixel(popup.x + popup.card.width / 2, bottom - 2), backdrop), "tint")
        }

        function test_dumpRows() {
            const dump = createTemporaryObject(dumpComponent, stage)
            dump.object = { "type": "debugMessage", "buttons": [1], "Step": 5, "data": { "b": [1, "x"], "a": "Optional(x)" } }
            compare(dump.model.rowCount(), 3)
            const keys = findChildren(dump, "key")
            compare(keys.map(k => k.text), ["Step", "data", "type"])
            compare(findChildren(dump, "value").map(v => v.text),
                    ["5", "[\"a\": \"Optional(x)\", \"b\": [1, \"x\"]]", "\"debugMessage\""])
            compare(findChild(dump, "underline").opacity, 0.4)
            stage.capture(testCase, "dumpview")
            dump.object = { "only": true }
            compare(findChildren(dump, "key").map(k => k.text), ["only"])
        }

        function test_contextMenuBuildsOnlyWhenOpened() {
            const target = createTemporaryObject(menuTarget, stage, { x: 20, y: 20 })
            compare(findChild(target.menu.menu.contentItem, "previewText"), null)
            mouseClick(target, 50, 40, Qt.RightButton)
            tryVerify(() => target.menu.menu.opened)
            verify(findChild(target.menu.menu.contentItem, "previewText") !== null)
            target.menu.menu.close()
            tryVerify(() => !target.menu.menu.visible)
            tryVerify(() => findChild(target.menu.menu.contentItem, "previewText") === null)
        }

        function findChildren(item, name) {
            let found = []
            const walk = node => {
                if (node.objectName === name)
                    found.push(node)
                for (let i = 0; i < node.children.length; ++i)
                    walk(node.children[i])
            }
            walk(item)
            return found
        }

        function test_viewerScreenshots() {
            const viewModel = LogTesting.makeViewer("Network", allLevels())
            const viewer = createTemporaryObject(viewerComponent, stage, { viewModel: viewModel })
            tryVerify(() => rowAt(viewer, 6) !== null || rowAt(viewer, 3) !== null)
            stage.capture(testCase, "logviewer-full")
            viewModel.isMinimal = true
            waitForRendering(viewer)
            stage.capture(testCase, "logviewer-minimal")
        }
    }
}
