import QtQuick
import QtTest
import MivoraChat
import MivoraTesting

// The chat screen's list: it follows new rows at the bottom and after the
// user's own send, keeps the rows being read still when rows come above or
// below, jumps down on the button, and keeps its place through an outage;
// pulling its top down saves the chat; in landscape the rows keep off the notch.
// Screenshots of a whole conversation under the bar go to the build's folder.
Item {
    id: root
    width: 400
    height: 700

    Component {
        id: screenComponent
        ChatView {
            width: root.width
            height: root.height
        }
    }

    // The whole screen for review: the bar with the chat's items over the chat.
    Component {
        id: wholeScreenComponent
        ScreenshotStage {
            readonly property alias view: view
            width: 390
            height: 700

            NavigationBar {
                id: bar
                // As the navigation stack does: the bar in the page's scheme.
                Environment.colorScheme: view.Environment.colorScheme
                width: parent.width
                canGoBack: true
                leading: view.barLeading
                trailing: view.barTrailing
            }

            ChatView {
                id: view
                anchors.top: bar.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
        }
    }

    // Made before it is sized, as a pushed page is; its rows count themselves.
    property int rowsMade: 0
    property var countedScreen: null
    Component {
        id: unsizedScreenComponent
        ChatView {}
    }
    Component {
        id: countedRow
        ChatRow {
            width: ListView.view.width
            screen: root.countedScreen
            Component.onCompleted: root.rowsMade++
        }
    }

    // A navigation stack whose root page is a chat screen, or a titled page.
    Component {
        id: chatStackComponent
        ScreenshotStage {
            readonly property alias stack: stack
            width: 390
            height: 400
            NBNavigationStack {
                id: stack
                anchors.fill: parent
                root: Component {
                    ChatView {}
                }
            }
        }
    }
    Component {
        id: titledStackComponent
        ScreenshotStage {
            readonly property alias stack: stack
            width: 390
            height: 300
            NBNavigationStack {
                id: stack
                anchors.fill: parent
                root: Component {
                    Item {
                        property string title: "Диалоги"
                    }
                }
            }
        }
    }

    Component {
        id: typingStandIn
        QtObject {
            property var typingEvent: ({ "originator": "Анна", "timeout": 60000 })
            function clearTypingEvent() {}
        }
    }

    // A typing event that its row's timer clears.
    Component {
        id: expiringTyping
        QtObject {
            property var typingEvent: ({ "originator": "Анна", "timeout": 1500 })
            property bool cleared: false
            function clearTypingEvent() {
                typingEvent = {}
                cleared = true
            }
        }
    }

    TestCase {
        id: testCase
        name: "ChatScreen"
        when: windowShown

        function makeScreen(count) {
            const view = createTemporaryObject(screenComponent, root)
            ChatScreenTesting.adopt(view.screen)
            ChatScreenTesting.append(view.screen, count)
            tryVerify(() => view.list.count === count, 5000)
            // Shown: the appearance's scroll puts the newest row in view.
            tryVerify(() => view.list.atYEnd && !view.scrolling, 5000, "at the bottom when shown")
            return view
        }

        // The delegate at the top edge of the list, and how far below the edge it starts.
        function topRow(view) {
            const list = view.list
            // The first row 20 px or more below the edge (the probe may fall between rows).
            let item = null
            for (let y = list.contentY + 20; !item && y < list.contentY + 20 + 2 * list.spacing + 1; y += 2)
                item = list.itemAt(list.width / 2, y)
            verify(item, "a row at the top")
            return {
                "mid": item.mid,
                "offset": item.y - list.contentY
            }
        }

        // Scrolls up, away from the bottom.
        function readAbove(view) {
            view.list.contentY -= 1500
            tryVerify(() => view.distanceToEnd > 300, 5000, "scrolled away from the bottom")
            verify(!view.following)
            tryVerify(() => view.jumpButton.visible)
        }

        // A page made before its size, then sized: it makes a screenful of
        // rows, measured at their full heights (rows measured before the list
        // has a width, or before their columns are laid out, measure nothing,
        // and the list makes dozens more of them).
        function test_opensWithAScreenfulOfRows() {
            root.rowsMade = 0
            const view = createTemporaryObject(unsizedScreenComponent, root)
            root.countedScreen = view.screen
            view.list.delegate = countedRow
            ChatScreenTesting.adopt(view.screen)
            ChatScreenTesting.append(view.screen, 300)
            view.width = root.width
            view.height = root.height
            tryVerify(() => view.list.count === 300 && view.list.atYEnd && !view.scrolling, 5000)
            const newest = view.rowItem(299)
            verify(newest && newest.height > 20, "the newest row at its height")
            verify(root.rowsMade > 0 && root.rowsMade <= 30, "rows made: " + root.rowsMade)
        }

        function test_followsNewRowsAtTheBottom() {
            const view = makeScreen(40)
            tryVerify(() => !view.jumpButton.visible)
            ChatScreenTesting.append(view.screen, 1)
            tryVerify(() => view.list.count === 41)
            tryVerify(() => {
                          const last = view.rowItem(40)
                          return last !== null && view.list.atYEnd
                                 && last.y + last.height <= view.list.contentY + view.list.height + 1
                      }, 5000, "follows the new row into view")
        }

        function test_readingKeepsRowsStill_data() {
            return [{
                    "tag": "append",
                    "append": 3,
                    "prepend": 0
                }, {
                    "tag": "prepend 200",
                    "append": 0,
                    "prepend": 200
                }]
        }

        function test_readingKeepsRowsStill(data) {
            const view = makeScreen(40)
            readAbove(view)
            const before = topRow(view)
            if (data.append)
                ChatScreenTesting.append(view.screen, data.append)
            if (data.prepend)
                ChatScreenTesting.prepend(view.screen, data.prepend)
            tryVerify(() => view.list.count === 40 + data.append + data.prepend)
            wait(50)
            const after = topRow(view)
            compare(after.mid, before.mid, "the same row at the top")
            fuzzyCompare(after.offset, before.offset, 1, "in the same place")
            verify(view.jumpButton.visible)
            verify(!view.list.atYEnd)
        }

        function test_jumpButtonGoesToTheBottom() {
            const view = makeScreen(60)
            readAbove(view)
            mouseClick(view.jumpButton)
            tryVerify(() => view.list.atYEnd, 5000)
            tryVerify(() => !view.jumpButton.visible)
            verify(view.following)
            ChatScreenTesting.append(view.screen, 2)
            tryVerify(() => view.list.count === 62)
            tryVerify(() => view.list.atYEnd, 5000, "follows again")
        }

        function test_theUsersSendFollowsWhileReading() {
            const view = makeScreen(40)
            readAbove(view)
            view.screen.requestScroll(true)
            ChatScreenTesting.append(view.screen, 1)
            tryVerify(() => view.list.count === 41)
            tryVerify(() => view.list.atYEnd, 5000)
        }

        // Every send of the user's own brings the list to its end while the
        // user reads above: a text from the composer, a picture from the photo
        // library, a file, a camera shot.
        function test_everyOwnSendBringsTheListToItsEnd_data() {
            return [{ tag: "text" }, { tag: "picture" }, { tag: "file" }, { tag: "camera" }]
        }
        function test_everyOwnSendBringsTheListToItsEnd(data) {
            const view = makeScreen(40)
            view.libraryRoots = [PickerTesting.pictureFolder(3)]
            readAbove(view)
            const composer = view.composerSlot.item
            if (data.tag === "text") {
                mouseClick(findChild(composer, "composerField"))
                keyClick("h")
                keyClick("i")
                keyClick(Qt.Key_Return, Qt.ControlModifier)
            } else {
                mouseClick(findChild(composer, "attachButton"))
                tryVerify(() => view.importer !== null && view.importer.menu.opened, 5000, "the attach menu")
                const importer = view.importer
                if (data.tag === "picture") {
                    mouseClick(findChild(importer.menu.contentItem, "photoLibraryAction"))
                    const sheet = findChild(importer, "attachPhotoPicker")
                    tryVerify(() => sheet.opened && sheet.grid.itemAtIndex(0) !== null, 5000, "the photo library")
                    mouseClick(sheet.grid.itemAtIndex(0))
                    tryVerify(() => !sheet.visible)
                } else if (data.tag === "file") {
                    mouseClick(findChild(importer.menu.contentItem, "fileAction"))
                    tryVerify(() => importer.controller.showFilePicker)
                    // What the dialog's acceptance does.
                    importer.controller.showFilePicker = false
                    importer.controller.handleImportResult([PickerTesting.file("note.txt", "hello")])
                } else {
                    keyClick(Qt.Key_Escape)
                    tryVerify(() => !importer.menu.visible)
                    // What the camera's send does with its shot.
                    importer.controller.handleCapturedPhoto(PickerTesting.still(64, 64))
                }
            }
            tryVerify(() => view.list.count === 41, 10000, "nothing sent")
            tryVerify(() => view.list.atYEnd && !view.scrolling, 5000, "the send left the list where it was read")
            verify(view.following)
            tryVerify(() => view.rowItem(40) !== null && view.rowItem(40).visible)
            tryVerify(() => !view.jumpButton.visible)
        }

        function test_anOutageKeepsThePosition() {
            const view = makeScreen(40)
            readAbove(view)
            const before = topRow(view)
            const skeleton = findChild(view, "skeletonSlot")
            verify(!skeleton.active)
            ChatScreenTesting.setConnected(view.screen, false)
            tryVerify(() => skeleton.item !== null && skeleton.item.visible)
            compare(view.list.count, 40, "the list stays beneath")
            ChatScreenTesting.append(view.screen, 2)
            ChatScreenTesting.setConnected(view.screen, true)
            tryVerify(() => !skeleton.active)
            tryVerify(() => view.list.count === 42)
            wait(50)
            const after = topRow(view)
            compare(after.mid, before.mid)
            fuzzyCompare(after.offset, before.offset, 1)
        }

        // The list takes the skeleton's place coming in from the bottom, fading
        // in, and leaves the same way; a list that connects before a skeleton
        // was ever drawn stays in its place.
        function test_theListComesInFromTheBottom() {
            const view = makeScreen(5)
            compare(view.listEntryOffset, 0, "connected at once: in place")
            compare(view.list.contentItem.opacity, 1)
            const newest = view.rowItem(4)
            tryVerify(() => newest.scale === 1 && newest.slideX === 0 && newest.slideY === 0, 5000, "its own entry done")
            const placed = newest.mapToItem(view, 0, 0).y
            const skeleton = findChild(view, "skeletonSlot")
            ChatScreenTesting.setConnected(view.screen, false)
            tryVerify(() => skeleton.item !== null && skeleton.item.visible)
            tryVerify(() => view.list.contentItem.opacity === 0 && view.listEntryOffset === view.list.height, 5000,
                      "gone to the bottom under the skeleton")
            // Every step of the way, as the list's offset changes.
            let between = 0
            const watch = () => {
                if (view.listEntryOffset > 0 && view.listEntryOffset < view.list.height)
                    ++between
            }
            view.listEntryOffsetChanged.connect(watch)
            ChatScreenTesting.setConnected(view.screen, true)
            verify(newest.mapToItem(view, 0, 0).y > placed + view.list.height / 2, "starts below its place")
            verify(view.list.contentItem.opacity < 0.5, "starts faded")
            tryVerify(() => newest.mapToItem(view, 0, 0).y === placed && view.list.contentItem.opacity === 1, 5000,
                      "ends in its place")
            view.listEntryOffsetChanged.disconnect(watch)
            verify(between > 0, "seen on its way up")
        }

        // A row that a newer one takes the caption or the server buttons from
        // closes up at once: no gap is left above the newer row (as after a
        // server-button tap until the answer came).
        function test_aRowThatShrinksLeavesNoGap_data() {
            const bot = { "service": "bot", "name": "Помощник" }
            const buttons = [{ "type": "template", "value": "demo.more", "caption": "Ещё" },
                             { "type": "template", "value": "demo.no", "caption": "Нет" }]
            return [
                { "tag": "the buttons and the caption", "type": "outbound", "extra": { "originator": bot, "buttons": buttons } },
                { "tag": "the caption", "type": "inbound", "extra": { "status": "sent" } },
            ]
        }

        function test_aRowThatShrinksLeavesNoGap(data) {
            const view = makeScreen(3)
            const message = (mid, text) => BubbleTesting.message(Object.assign({ "mid": mid, "type": data.type,
                "text": text, "date": "2026-03-03T13:00:00.000Z" }, data.extra))
            ChatScreenTesting.fill(view.screen, [message("older", "Что-нибудь ещё?")], ["2026-03-03T13:00:05.000Z"])
            const older = rowOf(view, "older")
            tryVerify(() => older.scale === 1 && older.opacity === 1, 5000, "in its place")
            const tall = older.height
            ChatScreenTesting.fill(view.screen, [message("newer", "Нет")], ["2026-03-03T13:00:20.000Z"])
            const newer = rowOf(view, "newer")
            tryVerify(() => older.height < tall, 5000, "the older row lost its caption")
            // Past every transition the two rows are one spacing apart.
            tryVerify(() => newer.scale === 1 && newer.opacity === 1 && newer.slideX === 0 && older.scale === 1, 5000)
            const gap = () => newer.mapToItem(view, 0, 0).y - older.mapToItem(view, 0, older.height).y
            tryVerify(() => gap() === view.list.spacing, 5000, "the space between the rows")
            const drawn = older.bubble.textRow.mapToItem(view, 0, older.bubble.textRow.height).y
            verify(newer.mapToItem(view, 0, 0).y - drawn <= view.list.spacing + 1,
                   "the older bubble's bottom right above the newer row")
        }

        function test_rowsBindByMid() {
            const view = makeScreen(5)
            tryVerify(() => view.rowItem(4) !== null)
            const row = view.rowItem(4)
            const mid = row.mid
            ChatScreenTesting.prepend(view.screen, 1)
            tryVerify(() => view.list.count === 6)
            tryVerify(() => view.rowItem(5) !== null)
            const moved = view.rowItem(5)
            compare(moved.mid, mid)
            compare(moved.bubble.message.mid, mid, "the bubble shows the message it was made for")
        }

        // The oldest row sits under the list's top (6 px), as on a page.
        function test_aShortChatStartsAtTheTop() {
            const view = makeScreen(3)
            const oldestAtTop = () => view.rowItem(0) !== null
                              && Math.abs(view.rowItem(0).y - view.list.contentY - 6) < 1
            tryVerify(oldestAtTop, 5000)
            ChatScreenTesting.append(view.screen, 1)
            tryVerify(() => view.list.count === 4)
            tryVerify(oldestAtTop, 5000, "still at the top with a row more")
            tryVerify(() => view.list.atYEnd && !view.jumpButton.visible, 5000)
        }

        function test_pullToRefreshSavesTheChat_data() {
            return [{
                    "tag": "down past the distance",
                    "dy": 300,
                    "refreshes": true
                }, {
                    "tag": "down short of it",
                    "dy": 40,
                    "refreshes": false
                }, {
                    "tag": "up at the bottom",
                    "dy": -300,
                    "refreshes": false
                }]
        }

        function test_pullToRefreshSavesTheChat(data) {
            const view = makeScreen(3)
            const spinner = findChild(view, "refreshSpinnerSlot")
            tryVerify(() => !view.chatModel.isLoading, 5000)
            const contentY = view.list.contentY
            const y = data.dy > 0 ? 100 : 600
            mousePress(view.list, 200, y)
            for (let step = 1; step <= 10; ++step)
                mouseMove(view.list, 200, y + data.dy * step / 10)
            compare(view.refreshing, data.refreshes)
            compare(view.chatModel.isLoading, data.refreshes, "the chat state saves")
            compare(spinner.item !== null, data.dy > 0, "the spinner shows while pulled down")
            mouseRelease(view.list, 200, y + data.dy)
            compare(view.list.contentY, contentY, "the rows stay where they are")
            tryVerify(() => !view.refreshing && !view.chatModel.isLoading, 5000, "saved")
            tryVerify(() => spinner.item === null)
        }

        function test_landscapeKeepsRowsOffTheNotch_data() {
            return [{
                    "tag": "landscape left",
                    "type": 3,
                    "left": 32,
                    "right": 0
                }, {
                    "tag": "landscape right",
                    "type": 4,
                    "left": 0,
                    "right": 32
                }, {
                    "tag": "portrait",
                    "type": 1,
                    "left": 0,
                    "right": 0
                }, {
                    "tag": "face up",
                    "type": 5,
                    "left": 0,
                    "right": 0
                }]
        }

        // The screen reads the shared manager's orientation when it appears.
        function test_landscapeKeepsRowsOffTheNotch(data) {
            const manager = root.Environment.orientation
            const before = manager.type
            manager.type = data.type
            try {
                const view = makeScreen(3)
                const row = view.rowItem(2)
                compare(row.x, data.left)
                compare(row.width, view.list.width - data.left - data.right)
                compare(view.rowItem(0).x, data.left, "every row")
            } finally {
                manager.type = before
            }
        }

        // The chat keeps the light scheme on a dark page: no dark shows through
        // its translucent pattern.
        function test_keepsTheLightSchemeOnADarkPage() {
            const stage = createTemporaryObject(wholeScreenComponent, root)
            ChatScreenTesting.adopt(stage.view.screen)
            stage.Environment.colorScheme = Ui.ColorScheme.dark
            waitForRendering(stage)
            const image = grabImage(stage)
            const top = stage.view.y
            for (const at of [[20, top + 20], [stage.width / 2, top + stage.view.list.height / 2]]) {
                const pixel = image.pixel(at[0], at[1])
                verify(pixel.hslLightness > 0.7, "light at " + at + ": " + pixel)
            }
        }

        // A message changed in place (the server's acceptance) shows its new mark.
        function test_theReadFlagFollowsAStatusChangeInPlace() {
            const view = makeScreen(2)
            ChatScreenTesting.fill(view.screen, [BubbleTesting.message({
                "mid": "mine", "type": "inbound", "text": "Где мой заказ?", "status": "sending",
                "date": "2026-03-03T13:00:00.000Z" })], ["2026-03-03T13:00:00.000Z"])
            tryVerify(() => view.list.count === 3)
            let item = null
            tryVerify(() => {
                for (let row = 0; row < 3 && !item; ++row)
                    item = view.rowItem(row) && view.rowItem(row).mid === "mine" ? view.rowItem(row) : null
                return item !== null
            })
            const flag = findChild(item, "readFlag")
            compare(flag.status, "sending")
            verify(ChatScreenTesting.markSent(view.screen, "mine"))
            tryCompare(flag, "status", "sent")
        }

        // The day chip's text casts a faint shadow (the secondary colour at 0.3)
        // under its letters; an event of no other row kind is shown in a status
        // row in the body font.
        function test_dayChipShadowAndTheFallbackStatusRow() {
            const view = makeScreen(1)
            ChatScreenTesting.fill(view.screen, [BubbleTesting.eventMessage("typing-finished")],
                                   ["2026-03-03T13:00:00.000Z"])
            tryVerify(() => view.list.count === 2)
            let chipRow = null, statusItem = null
            tryVerify(() => {
                for (let row = 0; row < 2; ++row) {
                    const item = view.rowItem(row)
                    if (item && item.showDayChip)
                        chipRow = item
                    if (item && item.eventKind === "status")
                        statusItem = item
                }
                return chipRow !== null && statusItem !== null
            })
            const chipText = findChild(chipRow, "dayChipText")
            const shadow = findChild(chipText, "textShadow")
            verify(shadow !== null, "the chip's text casts a shadow")
            compare(shadow.text, chipText.text)
            compare(shadow.font, chipText.font)
            const secondary = SystemPalette_.secondary(chipRow.Environment.colorScheme)
            for (const channel of ["r", "g", "b"])
                fuzzyCompare(shadow.color[channel], secondary[channel], 0.005)
            fuzzyCompare(shadow.color.a, secondary.a * 0.3, 0.005)
            // Drawn: the letters' edges darken with it (once the row has come in).
            tryVerify(() => chipRow.slideX === 0 && chipRow.slideY === 0 && chipRow.scale === 1
                      && chipRow.opacity === 1, 5000)
            // (The window's picture: grabImage crops an item by its place in its parent.)
            const at = chipText.mapToItem(null, 0, 0)
            waitForRendering(chipText)
            const shaded = grabImage(root)
            shadow.visible = false
            waitForRendering(chipText)
            const plain = grabImage(root)
            let changed = 0
            for (let y = Math.floor(at.y); y < at.y + chipText.height; ++y)
                for (let x = Math.floor(at.x); x < at.x + chipText.width; ++x)
                    if (!Qt.colorEqual(shaded.pixel(x, y), plain.pixel(x, y)))
                        ++changed
            verify(changed > 0, "the shadow is drawn")
            shadow.visible = true

            const status = findChild(statusItem, "statusRow")
            verify(status !== null, "the fallback row")
            const body = Fonts.style(Fonts.TextStyle.body)
            compare(status.font.family, body.family)
            compare(status.font.pixelSize, body.pixelSize)
            compare(status.font.pointSize, body.pointSize)
            compare(status.font.weight, body.weight)
        }

        // A row coming in whose transition a newer row cuts short still ends at
        // full size.
        function test_rowsCutShortComeInWhole() {
            const view = makeScreen(3)
            ChatScreenTesting.append(view.screen, 1)
            ChatScreenTesting.append(view.screen, 1)
            tryVerify(() => view.list.count === 5)
            for (let row = 3; row < 5; ++row) {
                tryVerify(() => view.rowItem(row) !== null)
                const item = view.rowItem(row)
                tryVerify(() => item.opacity === 1 && item.scale === 1 && item.slideX === 0 && item.slideY === 0,
                          5000, "row " + row + ": opacity " + item.opacity + ", scale " + item.scale + ", slide "
                          + item.slideX + "," + item.slideY)
            }
        }

        // An operator's picture whose file comes late: its row grows from the
        // 150 square of the loading face to the picture's frame after the list
        // has placed it, while it still comes in or once it is in its place.
        // At the bottom the list's end moves with it: the whole picture and the
        // row's end are drawn above the composer, and the list stays at its
        // bottom (also when the chat is shorter than the list). Read above, the
        // rows in view stay where they are, whether the row is below the view
        // or in it.
        function test_aRowThatGrowsMovesTheEnd_data() {
            return [
                { "tag": "at the bottom, loading as it comes in", "rows": 20, "settled": false, "up": 0,
                  "capture": "chat-late-picture" },
                { "tag": "at the bottom, loading in its place", "rows": 20, "settled": true, "up": 0 },
                { "tag": "back at the bottom after rows came in above it", "rows": 20, "settled": true, "up": 0,
                  "cameWhileAbove": 12 },
                { "tag": "a short chat, loading in its place", "rows": 2, "settled": true, "up": 0 },
                { "tag": "read above, the row below the view", "rows": 20, "settled": false, "up": 250,
                  "upFirst": true },
                { "tag": "read above, the row in the view", "rows": 20, "settled": true, "up": 100 },
                // The user's own picture sent while reading far above: the list
                // goes to its end, and follows the row as the picture comes,
                // whether it comes during the way down or once there.
                { "tag": "an own picture sent from above, loading on the way down", "rows": 40, "settled": false,
                  "up": 0, "own": true },
                { "tag": "an own picture sent from above, loading at the end", "rows": 40, "settled": true,
                  "up": 0, "own": true },
                { "tag": "an own picture sent from just above, loading as it comes in", "rows": 40, "settled": false,
                  "up": 0, "own": true, "nudge": 70 },
                { "tag": "an own picture sent from just above, loading in its place", "rows": 40, "settled": true,
                  "up": 0, "own": true, "nudge": 70 }
            ]
        }

        function test_aRowThatGrowsMovesTheEnd(data) {
            AttachmentTesting.install()
            try {
                // The whole screen under its bar, for the screenshots.
                const stage = data.capture ? createTemporaryObject(wholeScreenComponent, root) : null
                const view = stage ? stage.view : makeScreen(data.rows)
                if (stage) {
                    ChatScreenTesting.adopt(view.screen, "Заказы")
                    ChatScreenTesting.append(view.screen, data.rows)
                    tryVerify(() => view.list.count === data.rows && view.list.atYEnd && !view.scrolling, 5000)
                }
                if (data.cameWhileAbove) {
                    readAbove(view)
                    ChatScreenTesting.append(view.screen, data.cameWhileAbove)
                    tryVerify(() => view.list.count === data.rows + data.cameWhileAbove)
                    view.scrollToEnd()
                    tryVerify(() => view.list.atYEnd && !view.scrolling, 5000, "back at the bottom")
                }
                const colour = Qt.rgba(0.75, 0.1, 0.55, 1)
                const file = AttachmentTesting.picture("grow-source.png", 300, 260, colour)
                const url = AttachmentTesting.heldUrl("grow/" + data.tag.replace(/[^a-z]+/g, "-") + ".png")
                const scrollUp = () => {
                    view.list.contentY -= data.up
                    tryVerify(() => !view.following && view.jumpButton.visible, 5000, "read above")
                }
                if (data.upFirst)
                    scrollUp()
                if (data.nudge) {
                    view.list.contentY -= data.nudge
                    tryVerify(() => !view.following && view.jumpButton.visible, 5000, "read just above")
                } else if (data.own) {
                    readAbove(view)
                }
                const sender = data.own ? {} : { "originator": { "service": "agent", "name": "Анна" } }
                ChatScreenTesting.fill(view.screen, [BubbleTesting.message(Object.assign({ "mid": "late",
                    "type": data.own ? "inbound" : "outbound", "date": "2026-03-03T13:00:00.000Z",
                    "attachment": [{ "type": "image", "url": url.toString(), "filename": "photo.png",
                                     "mid": "late-img" }] }, sender))], ["2026-03-03T13:00:00.000Z"])
                // What the chat state's ownMessageAdded asks of the screen.
                if (data.own)
                    view.screen.requestScroll(true)
                const item = rowOf(view, "late")
                // Coming in: the row's way in is held until its picture has loaded.
                const held = !data.settled && !data.upFirst && !data.own
                if (held) {
                    verify(item.entry !== null, "the row is coming in")
                    item.entry.pause()
                }
                tryVerify(() => item.bubble.attachmentRow.entries.count > 0
                          && item.bubble.attachmentRow.entries.itemAt(0).row !== null)
                const picture = item.bubble.attachmentRow.entries.itemAt(0).row
                tryVerify(() => AttachmentTesting.heldRequests() === 1, 10000, "the picture asked for")
                const inPlace = () => item.scale === 1 && item.opacity === 1 && item.slideX === 0
                              && item.slideY === 0 && !view.scrolling
                if (data.settled)
                    tryVerify(inPlace, 5000, "in its place before the picture comes")
                if (data.up && !data.upFirst)
                    scrollUp()
                compare(picture.height, 150, "the loading face")
                let comingIn = false
                picture.loadedChanged.connect(() => comingIn = !inPlace())
                const before = data.up ? topRow(view) : null
                AttachmentTesting.releaseHeld(file)
                tryVerify(() => picture.loaded && picture.height > 200, 10000, "the picture loaded")
                if (!data.upFirst && !data.own)
                    compare(comingIn, !data.settled, "loaded while the row came in")
                if (held)
                    item.entry.resume()
                tryVerify(inPlace, 5000)
                // A frame drawn with the row in its place.
                waitForRendering(view)

                if (data.up) {
                    const after = topRow(view)
                    compare(after.mid, before.mid, "the same row at the top")
                    fuzzyCompare(after.offset, before.offset, 1, "in the same place")
                    verify(view.jumpButton.visible && !view.following)
                    return
                }
                tryVerify(() => view.list.atYEnd && !view.jumpButton.visible, 5000, "at the bottom")
                const listBottom = view.list.mapToItem(view, 0, view.list.height).y
                const rowBottom = item.mapToItem(view, 0, item.height).y
                verify(rowBottom <= listBottom, "the row's end " + rowBottom + " above the list's " + listBottom)
                if (data.rows < 5)
                    tryVerify(() => Math.abs(view.rowItem(0).y - view.list.contentY - 6) < 1, 5000,
                              "the oldest row still at the top")
                // Drawn: the picture's column down its middle, whole, above the composer.
                waitForRendering(view)
                const image = grabImage(view)
                const box = picture.mapToItem(view, 0, 0, picture.width, picture.height)
                const x = Math.round(box.x + box.width / 2)
                const close = p => Math.abs(p.r - colour.r) < 0.06 && Math.abs(p.g - colour.g) < 0.06
                                   && Math.abs(p.b - colour.b) < 0.06
                let first = -1
                let last = -1
                for (let y = Math.max(0, Math.floor(box.y) - 20); y < view.height; ++y) {
                    if (close(image.pixel(x, y))) {
                        first = first < 0 ? y : first
                        last = y
                    }
                }
                verify(first >= 0, "the picture drawn")
                verify(last - first + 1 >= picture.height - 4,
                       "the picture drawn whole: " + (last - first + 1) + " of " + picture.height + " px")
                verify(last < listBottom, "the picture drawn above the composer: " + last + " < " + listBottom)
                if (stage) {
                    stage.capture(testCase, data.capture)
                    ThemeTesting.installHostTheme()
                    stage.capture(testCase, data.capture + "-host-theme")
                }
            } finally {
                ThemeTesting.installDefaultTheme()
                AttachmentTesting.uninstall()
            }
        }

        // The row of the message `mid`, once the list has made it.
        function rowOf(view, mid) {
            let item = null
            tryVerify(() => {
                for (let row = 0; row < view.list.count && !item; ++row)
                    item = view.rowItem(row) && view.rowItem(row).mid === mid ? view.rowItem(row) : null
                return item !== null
            }, 5000, "the row of " + mid)
            return item
        }

        // A rotation and a keyboard action scroll to the bottom also while
        // the user reads above.
        function test_rotationAndKeyboardScrollFromAnywhere_data() {
            return [{ "tag": "rotation" }, { "tag": "keyboard action" }]
        }

        function test_rotationAndKeyboardScrollFromAnywhere(data) {
            const view = makeScreen(40)
            readAbove(view)
            if (data.tag === "rotation") {
                view.rotated()
            } else {
                // The keyboard came for the composer.
                view.composerSlot.item.nextItemInFocusChain(true).forceActiveFocus()
                view.composerSlot.item.scrollRequested()
            }
            tryVerify(() => view.list.atYEnd && !view.scrolling, 5000, "at the bottom")
            verify(view.following)
        }

        // A tap or a drag on the screen's content ends editing: on the list, the
        // divider and the composer's bar outside its controls; the composer then
        // sends its typing-finished (which renews the draft). A tap in the field
        // keeps it.
        function test_tapOrDragOnTheContentEndsEditing_data() {
            return [{ "tag": "tap on the list", "on": "list", "dy": 0 },
                    { "tag": "drag on the list", "on": "list", "dy": 60 },
                    { "tag": "tap on the divider", "on": "divider", "dy": 0 },
                    { "tag": "tap on the composer's bar", "on": "bar", "dy": 0 },
                    { "tag": "drag from the composer's bar", "on": "bar", "dy": 60 },
                    { "tag": "tap in the field", "on": "field", "dy": 0, "keeps": true }]
        }

        function test_tapOrDragOnTheContentEndsEditing(data) {
            const view = makeScreen(20)
            const composer = view.composerSlot.item
            const field = composer.field
            field.forceActiveFocus()
            verify(field.activeFocus)
            // The typing notice of the keyboard shown renews the draft.
            const before = view.screen.draftId
            tryVerify(() => view.screen.draftId !== before, 5000, "typing notice")
            const typing = view.screen.draftId
            // The bar's top padding, over the field's capsule; the divider's middle.
            const places = { "list": [view.list, 200, 300], "divider": [findChild(view, "divider"), 200, 0.5],
                             "bar": [composer, composer.width / 2, 2], "field": [field, 20, field.height / 2] }
            const [item, x, y] = places[data.on]
            mousePress(item, x, y)
            if (data.dy)
                for (let step = 1; step <= 6; ++step)
                    mouseMove(item, x, y - data.dy * step / 6)
            mouseRelease(item, x, y - data.dy)
            if (data.keeps) {
                verify(field.activeFocus, "still editing")
                return
            }
            verify(!field.activeFocus, "editing ended")
            tryVerify(() => view.screen.draftId !== typing, 5000, "typing-finished")
        }

        // Rows come in from their own edge: the user's from the trailing side,
        // the support side's from the leading side, general ones from below.
        function test_rowsComeInFromTheirOwnEdge_data() {
            return [{ "tag": "inbound", "type": "inbound", "sign": 1, "axis": "x" },
                    { "tag": "outbound", "type": "outbound", "sign": -1, "axis": "x" },
                    { "tag": "general", "type": "general", "sign": 1, "axis": "y" }]
        }

        function test_rowsComeInFromTheirOwnEdge(data) {
            const view = makeScreen(3)
            const mid = "edge-" + data.type
            ChatScreenTesting.fill(view.screen, [BubbleTesting.message({ "mid": mid, "type": data.type,
                "text": "Привет", "date": "2026-03-03T13:00:00.000Z" })], ["2026-03-03T13:00:00.000Z"])
            const item = rowOf(view, mid)
            const offset = () => data.axis === "x" ? item.slideX : item.slideY
            tryVerify(() => offset() * data.sign > 0, 2000, "starts off its edge")
            if (data.axis === "x")
                compare(item.slideY, 0)
            else
                compare(item.slideX, 0)
            tryVerify(() => offset() === 0 && item.scale === 1, 5000, "ends in its place")
        }

        // A debug event is drawn as its dump in the row and printed nowhere,
        // neither when its row is made nor when it comes back into view.
        function test_debugEventRowsDrawTheDumpAndPrintNothing() {
            BubbleTesting.captureConsole()
            let printed = ""
            try {
                const view = makeScreen(1)
                ChatScreenTesting.fill(view.screen, [BubbleTesting.debugMessage({ "type": "debugMessage",
                    "eventId": "dbg-1", "nodeId": "n1", "nodeType": "condition", "success": true })],
                    ["2026-03-03T11:00:00.000Z"])
                tryVerify(() => view.list.count === 2)
                tryVerify(() => view.rowItem(0) !== null)
                const item = view.rowItem(0)
                compare(item.eventKind, "debug")
                const dump = findChild(item, "debugDump")
                verify(dump, "the dump in the row")
                tryVerify(() => dump.model.rowCount() > 0, 5000, "the event's fields")
                verify(!findChild(item, "debugCard"), "no card")
                // Out of view and back.
                ChatScreenTesting.append(view.screen, 60)
                tryVerify(() => view.list.count === 62)
                view.scrollToEnd()
                tryVerify(() => view.list.atYEnd && !view.scrolling, 5000)
                view.list.positionViewAtEnd()
                tryVerify(() => view.list.atYBeginning, 5000)
                tryVerify(() => view.rowItem(0) !== null && findChild(view.rowItem(0), "debugDump") !== null)
            } finally {
                printed = BubbleTesting.takeConsole()
            }
            // (Decoding prints lines of its own; the event's dump is not among them.)
            verify(printed.indexOf("DebugSocketEvent") < 0 && printed.indexOf("dbg-1") < 0, printed)
        }

        // A tap on a picture opens it in quick look; closing it empties the
        // slot, and the next tap opens it again.
        function test_aTappedPictureOpensInQuickLook() {
            AttachmentTesting.install()
            try {
                const view = makeScreen(1)
                AttachmentTesting.shareStorage(view.screen)
                const url = AttachmentTesting.picture("look.png", 300, 200)
                ChatScreenTesting.fill(view.screen, [BubbleTesting.message({ "mid": "pic", "type": "inbound",
                    "date": "2026-03-03T13:00:00.000Z",
                    "attachment": [{ "type": "image", "url": url.toString(), "filename": "look.png", "mid": "img" }] })],
                    ["2026-03-03T13:00:00.000Z"])
                const item = rowOf(view, "pic")
                const slot = findChild(view, "quickLookSlot")
                verify(slot, "a place for quick look")
                tryVerify(() => item.bubble.attachmentRow.entries.count > 0
                          && item.bubble.attachmentRow.entries.itemAt(0).row !== null)
                const picture = item.bubble.attachmentRow.entries.itemAt(0).row
                tryVerify(() => picture.loaded && item.scale === 1 && item.slideX === 0, 10000)
                for (let tap = 0; tap < 2; ++tap) {
                    mouseClick(picture)
                    tryVerify(() => slot.item !== null && slot.item.opened, 10000, "quick look opens, tap " + tap)
                    verify(String(slot.item.current).endsWith("/look.png"), String(slot.item.current))
                    slot.item.close()
                    tryVerify(() => AttachmentTesting.quickPreview() === "", 5000, "the slot empties")
                }
            } finally {
                AttachmentTesting.uninstall()
            }
        }

        // Quick look opened from the chat titles the file as its row names it
        // (not by the local copy's name: the URL's last segment, or the
        // server's stored name), its card gives the size as the row does, and a
        // long name wraps inside the card.
        function test_quickLookNamesTheFileAsItsRowDoes_data() {
            return [
                { tag: "operator's file", kind: "file", copy: "op-act.pdf", size: 3540,
                  name: "Акт приёма-передачи оборудования по договору № 17.pdf" },
                { tag: "own picture", kind: "image", copy: "6f32798d-a1b2-4c3d-8e9f-0a1b2c3d4e5f-sunset.png",
                  name: "sunset.png" },
                // Wider than the title's box once was (the window less 160), narrower than the bar beside Done.
                { tag: "a name that fits beside Done", kind: "image", copy: "0b1c-report.png",
                  name: "Отчёт за март 2026 года.png", fitsBesideDone: true },
            ]
        }
        function test_quickLookNamesTheFileAsItsRowDoes(data) {
            AttachmentTesting.install()
            try {
                const view = makeScreen(1)
                AttachmentTesting.shareStorage(view.screen)
                const url = data.kind === "file" ? AttachmentTesting.file(data.copy, data.size)
                                                 : AttachmentTesting.picture(data.copy, 300, 200)
                const attachment = { "type": data.kind, "url": url.toString(), "filename": data.name, "mid": "a" }
                if (data.size)
                    attachment.filesize = String(data.size)
                ChatScreenTesting.fill(view.screen, [BubbleTesting.message({ "mid": "named", "type": "inbound",
                    "date": "2026-03-03T13:00:00.000Z", "attachment": [attachment] })],
                    ["2026-03-03T13:00:00.000Z"])
                const item = rowOf(view, "named")
                tryVerify(() => item.bubble.attachmentRow.entries.count > 0
                          && item.bubble.attachmentRow.entries.itemAt(0).row !== null)
                const row = item.bubble.attachmentRow.entries.itemAt(0).row
                tryVerify(() => item.scale === 1 && item.slideX === 0 && (data.kind !== "image" || row.loaded), 10000)
                mouseClick(row)
                const slot = findChild(view, "quickLookSlot")
                tryVerify(() => slot.item !== null && slot.item.opened, 10000, "quick look opens")
                const look = slot.item
                compare(findChild(look.contentItem, "title").text, data.name)
                // Between the bar's edge and Done, and whole while the name fits there.
                const title = findChild(look.contentItem, "title")
                const done = findChild(look.contentItem, "doneButton")
                verify(title.x >= 16 && title.x + title.width <= done.x - 8,
                       title.x + " + " + title.width + " before " + done.x)
                if (data.fitsBesideDone) {
                    verify(title.implicitWidth > look.width - 160 && title.implicitWidth <= done.x - 24,
                           "the name's width " + title.implicitWidth)
                    verify(!title.truncated, title.implicitWidth + " in " + title.width)
                }
                if (data.kind === "file") {
                    compare(findChild(row, "fileName").text, data.name)
                    compare(findChild(row, "fileSize").text, "3 KB")
                    tryVerify(() => findChild(look.contentItem, "cardViewer") !== null)
                    const card = findChild(look.contentItem, "cardViewer")
                    const name = findChild(card, "cardName")
                    compare(name.text, data.name)
                    const details = findChild(card, "cardDetails").text
                    verify(details.endsWith(" · 3 KB"), details)
                    // Within the page's width, on more than one line, whole.
                    const box = name.mapToItem(look.contentItem, 0, 0)
                    verify(box.x >= 16 && box.x + name.width <= look.width - 16, box.x + " + " + name.width)
                    verify(name.contentWidth <= name.width, name.contentWidth + " in " + name.width)
                    verify(name.lineCount > 1 && !name.truncated, name.lineCount + " lines")
                }
                look.close()
                tryVerify(() => AttachmentTesting.quickPreview() === "", 5000, "the slot empties")
            } finally {
                AttachmentTesting.uninstall()
            }
        }

        // The user's own picture or file, its upload answered while on screen
        // (the server's copy in place of the picked one, which is then
        // removed): the row opens the server's copy, and once wheeled out of
        // view and back it fetches and shows it; a load never waits without a
        // request.
        function test_anOwnAttachmentFollowsItsUploadedCopy_data() {
            return [{ tag: "picture", kind: "image", name: "own.png" }, { tag: "file", kind: "file", name: "own.pdf" }]
        }
        function test_anOwnAttachmentFollowsItsUploadedCopy(data) {
            AttachmentTesting.install()
            try {
                const view = makeScreen(30)
                AttachmentTesting.shareStorage(view.screen)
                const picked = data.kind === "image" ? AttachmentTesting.picture("picked-" + data.name, 300, 200)
                                                     : AttachmentTesting.file("picked-" + data.name, 2048)
                const served = data.kind === "image" ? AttachmentTesting.picture("served-" + data.name, 300, 200, "teal")
                                                     : AttachmentTesting.file("served-" + data.name, 2048)
                const message = url => BubbleTesting.message({ "mid": "own", "type": "inbound", "date": "2026-03-04T13:00:00.000Z",
                    "attachment": [{ "type": data.kind, "url": url.toString(), "filename": data.name, "mid": "own" }] })
                ChatScreenTesting.fill(view.screen, [message(picked)], ["2026-03-04T13:00:00.000Z"])
                const shownRow = () => {
                    const item = view.rowItem(30)
                    const entries = item && item.mid === "own" && item.bubble.attachmentRow
                        ? item.bubble.attachmentRow.entries : null
                    return entries && entries.count === 1 && entries.itemAt(0).row ? entries.itemAt(0).row : null
                }
                tryVerify(() => shownRow() !== null && (data.kind !== "image" || shownRow().loaded)
                          && view.rowItem(30).scale === 1 && view.rowItem(30).slideX === 0, 10000)

                const server = AttachmentTesting.heldUrl("files/" + data.name)
                verify(ChatScreenTesting.replaceAttachments(view.screen, "own", message(server)))
                verify(AttachmentTesting.removeFile(picked))
                // On screen: a tap asks the server for its copy and opens it.
                tryVerify(() => shownRow() !== null && shownRow().width > 0 && shownRow().height > 0)
                const slot = findChild(view, "quickLookSlot")
                mouseClick(shownRow())
                tryVerify(() => AttachmentTesting.heldRequests() === 1, 5000, "the tap asks the server")
                AttachmentTesting.releaseHeld(served)
                tryVerify(() => slot.item !== null && slot.item.opened, 10000, "quick look opens")
                compare(findChild(slot.item.contentItem, "title").text, data.name)
                slot.item.close()
                tryVerify(() => AttachmentTesting.quickPreview() === "", 5000, "the slot empties")

                // Wheeled away until the row is gone, then back.
                for (let i = 0; i < 80 && view.rowItem(30) !== null; ++i) {
                    mouseWheel(view.list, view.list.width / 2, view.list.height / 2, 0, 120)
                    wait(20)
                }
                verify(view.rowItem(30) === null, "the row was let go")
                for (let i = 0; i < 80 && !(shownRow() !== null && view.list.atYEnd); ++i) {
                    mouseWheel(view.list, view.list.width / 2, view.list.height / 2, 0, -120)
                    wait(20)
                }
                tryVerify(() => shownRow() !== null, 5000, "the row is back")
                if (data.kind === "image")
                    tryVerify(() => shownRow().loaded, 10000, "the picture shows again")
                mouseClick(shownRow())
                tryVerify(() => slot.item.opened, 10000, "quick look opens again")
                compare(findChild(slot.item.contentItem, "title").text, data.name)
                slot.item.close()
            } finally {
                AttachmentTesting.uninstall()
            }
        }

        // The user's own video plays while its message is being sent, and the
        // send fails in the chat state: the row follows the store by itself,
        // the popover shows nothing and the player stops, as when it hides.
        function test_aVideoWhoseSendFailsStopsPlaying() {
            AttachmentTesting.install()
            try {
                const view = makeScreen(30)
                ChatScreenTesting.fill(view.screen, [BubbleTesting.message({
                    "mid": "own-video", "type": "inbound", "status": "sending", "date": "2026-03-04T13:00:00.000Z",
                    "attachment": [{ "type": "video", "url": "https://files.example/v/clip.mp4",
                                     "filename": "clip.mp4", "length": 1572864, "mid": "own-video" }] })],
                    ["2026-03-04T13:00:00.000Z"])
                const row = () => view.rowItem(30)
                tryVerify(() => row() !== null && row().mid === "own-video" && row().bubble.attachmentRow !== null
                          && row().bubble.attachmentRow.entries.count === 1
                          && row().bubble.attachmentRow.entries.itemAt(0).row !== null
                          && row().scale === 1 && row().slideX === 0, 10000)
                const attachments = row().bubble.attachmentRow
                const card = attachments.entries.itemAt(0).row
                mouseClick(card)
                tryVerify(() => attachments.rowState.player !== null && card.popover.shown)
                const player = attachments.rowState.player
                const output = findChild(findChild(card.popover.popup.contentItem, "videoPlayerView"), "videoOutput")
                verify(output.visible)
                tryCompare(player, "playing", true)

                verify(ChatScreenTesting.send(view.screen, "own-video"))
                tryVerify(() => attachments.rowState.isError, 5000, "the row turns error")
                verify(!output.visible, "nothing shows")
                compare(player.playing, false)
                compare(AttachmentTesting.playerCalls(player).slice(-2), ["pause", "seek 0"])
                keyClick(Qt.Key_Escape)
                tryVerify(() => attachments.rowState.player === null)
            } finally {
                AttachmentTesting.uninstall()
            }
        }

        // The chat's look reaches the bar the stack draws (the hairline in the
        // theme's hint colour), and bars shown later take it too (the title
        // in the theme's primary colour and monospaced font).
        function test_theChatsLookReachesTheBars() {
            NavigationBarAppearanceProxy.appearance = undefined
            const general = ChatThemeProvider.theme.generalColors
            const chat = createTemporaryObject(chatStackComponent, root)
            tryVerify(() => chat.stack.currentItem !== null && chat.stack.currentItem.screen !== undefined)
            ChatScreenTesting.adopt(chat.stack.currentItem.screen, "Поддержка")
            const hairline = findChild(chat.stack, "hairline")
            waitForRendering(chat)
            let image = grabImage(chat)
            const lineY = hairline.mapToItem(chat, 0, 0).y
            const drawn = image.pixel(chat.width / 2, lineY)
            const under = image.pixel(chat.width / 2, lineY - 3)
            const hint = general.inputHintColor
            for (const channel of ["r", "g", "b"]) {
                const expected = under[channel] * (1 - hint.a) + hint[channel] * hint.a
                verify(Math.abs(drawn[channel] - expected) < 0.04,
                       "hairline " + channel + ": " + drawn + " over " + under + ", hint " + hint)
            }
            chat.capture(testCase, "chat-bar")

            const later = createTemporaryObject(titledStackComponent, root)
            const title = findChild(later.stack, "title")
            tryVerify(() => title.visible && title.text === "Диалоги")
            compare(title.font.pixelSize, 16)
            compare(title.font.family, Fonts.system(Fonts.TextStyle.body, Fonts.Design.monospaced,
                                                    Fonts.Weight.medium).family)
            waitForRendering(later)
            image = grabImage(later)
            const box = title.mapToItem(later, 0, 0)
            let primaryPixels = 0
            for (let x = Math.floor(box.x); x < box.x + title.width; ++x)
                for (let y = Math.floor(box.y); y < box.y + title.height; ++y) {
                    const p = image.pixel(x, y)
                    if (Math.abs(p.r - general.primaryColor.r) < 0.08 && Math.abs(p.g - general.primaryColor.g) < 0.08
                            && Math.abs(p.b - general.primaryColor.b) < 0.08)
                        ++primaryPixels
                }
            verify(primaryPixels > 5, "the title drawn in the primary colour: " + primaryPixels + " pixels")
        }

        // The typing row closes with a spring when its timer clears it: the
        // newest row glides down over frames to where it rests without it.
        function test_rowsGlideDownAsTheTypingRowLeaves() {
            const stage = createTemporaryObject(wholeScreenComponent, root)
            const view = stage.view
            ChatScreenTesting.adopt(view.screen, "Анна")
            ChatScreenTesting.setConnected(view.screen, true)
            ChatScreenTesting.append(view.screen, 15)
            tryVerify(() => view.list.count === 15, 5000)
            tryVerify(() => {
                          const row = view.list.itemAtIndex(0)
                          return view.listEntryOffset === 0 && view.list.contentItem.opacity === 1 && row !== null
                              && row.scale === 1 && row.slideX === 0 && row.slideY === 0
                      }, 5000, "the list and its rows in place")
            const newest = view.list.itemAtIndex(0)
            const typing = findChild(view.list, "typingRow")
            const chat = createTemporaryObject(expiringTyping, root)
            typing.chatModel = chat
            tryVerify(() => typing.indicator !== null && typing.implicitHeight > 20 && !view.scrolling)
            // Scrolled to the very end: the typing row in view under the newest row.
            view.list.contentY = view.list.originY + view.list.contentHeight - view.list.height
            tryVerify(() => view.list.atYEnd)
            const yOf = () => newest.mapToItem(stage, 0, 0).y
            const shown = yOf()
            const full = typing.implicitHeight
            const ys = []
            const note = () => ys.push(yOf())
            view.list.contentYChanged.connect(note)
            newest.yChanged.connect(note)
            // Every height the row takes, frame by frame: a poll can miss a
            // passing one on a loaded machine.
            const heights = []
            typing.implicitHeightChanged.connect(() => heights.push(typing.implicitHeight))
            tryVerify(() => chat.cleared, 5000, "the timer fired")
            tryVerify(() => typing.implicitHeight < full, 2000, "leaving")
            stage.capture(testCase, "chat-typing-leaving")
            tryVerify(() => typing.indicator === null && !view.scrolling, 3000, "gone")
            // What the eye checks, whatever the frame rate: the row closes through
            // several heights (a slow, sanitized or loaded run draws few frames)
            // and never opens again (past nothing the spring swings back by a
            // fraction of a pixel).
            const closing = heights.filter(h => h > 0.5 && h < full - 0.5)
            verify(closing.length >= 3, "closes over frames: " + heights)
            verify(heights.every((h, i) => i === 0 || h <= heights[i - 1] + 0.5), "never grows back: " + heights)
            compare(typing.implicitHeight, 0)
            const rest = yOf()
            // The newest row ends the typing row's height lower, at the list's end.
            fuzzyCompare(rest - shown, full, 1, "the row moved down into the typing row's place: " + shown + " to " + rest)
            verify(view.list.atYEnd, "still at the end")
            const between = ys.filter(y => y > shown + 1 && y < rest - 1)
            verify(between.length >= 2, "over frames, not in one: " + ys)
        }

        // On the screen, every text on a material (the day chip, the status
        // rows, the form, the server buttons, the typing capsule) reads at
        // 4.5:1 or more on its drawn pixels, on a light page and a dark one.
        function test_textsOnMaterialsRead_data() {
            return [{ tag: "light page", scheme: Ui.ColorScheme.light },
                    { tag: "dark page", scheme: Ui.ColorScheme.dark }]
        }
        function test_textsOnMaterialsRead(data) {
            const stage = createTemporaryObject(wholeScreenComponent, root)
            stage.Environment.colorScheme = data.scheme
            const view = stage.view
            ChatScreenTesting.adopt(view.screen, "Доставка")
            const rows = BubbleTesting.rowFixture()
            const messages = [
                BubbleTesting.message({ "mid": "m1", "type": "inbound", "text": "Где мой заказ?", "status": "read",
                                        "date": "2026-03-02T09:00:00.000Z" }),
                rows.events.find(e => e.mid === "ev-read"),
                rows.forms[0],
                BubbleTesting.message({ "mid": "m2", "type": "outbound", "text": "Чем помочь?",
                                        "date": "2026-03-02T09:01:00.000Z",
                                        "originator": { "service": "bot", "name": "Mivora" },
                                        "buttons": [{ "type": "template", "value": "menu", "caption": "Главное меню" },
                                                    { "type": "url", "value": "https://example.org", "caption": "Условия" }] })
            ]
            ChatScreenTesting.fill(view.screen, messages, ["2026-03-02T09:00:00.000Z", "2026-03-02T09:00:10.000Z",
                                                           "2026-03-02T09:00:20.000Z", "2026-03-02T09:01:00.000Z"])
            tryVerify(() => view.list.count === messages.length, 5000)
            const typing = findChild(view.list, "typingRow")
            typing.chatModel = createTemporaryObject(typingStandIn, root)
            tryVerify(() => typing.indicator !== null)
            tryVerify(() => {
                          for (let i = 0; i < view.list.count; ++i) {
                              const row = view.list.itemAtIndex(i)
                              if (!row || row.opacity < 1 || row.scale < 1 || row.slideX !== 0 || row.slideY !== 0)
                                  return false
                          }
                          return view.list.atYEnd && !view.scrolling
                      }, 5000, "rows in place")
            const names = ["dayChipText", "statusText", "formHeader", "sendCaption", "buttonLabel", "typingLabel"]
            const texts = []
            const collect = item => {
                if (item.visible && names.indexOf(item.objectName) >= 0 && item.text.length > 0)
                    texts.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    collect(item.children[i])
            }
            collect(view.list)
            for (const name of names)
                verify(texts.some(t => t.objectName === name), "a " + name + " to measure")
            verify(FrameTesting.waitForFrame(stage))
            const poor = []
            for (const text of texts) {
                const contrast = FrameTesting.textContrast(text)
                if (contrast < 4.5)
                    poor.push(text.objectName + " \"" + text.text + "\" " + contrast.toFixed(2))
            }
            compare(poor.join("; "), "", "texts under 4.5:1")
            stage.capture(testCase, "chat-materials-" + data.tag.replace(" ", "-"))
        }

        // One conversation over two days: texts with emoji and a link, an
        // operator joining, a form, server buttons under the newest answer,
        // the operator typing and a draft of two lines.
        function test_wholeChatScreenshots() {
            const stage = createTemporaryObject(wholeScreenComponent, root)
            const view = stage.view
            ChatScreenTesting.adopt(view.screen, "Доставка заказа №48213")
            const rows = BubbleTesting.rowFixture()
            const agent = { "service": "agent", "name": "Анна" }
            const text = (mid, type, body, extra) => BubbleTesting.message(Object.assign({
                "mid": mid, "type": type, "text": body, "date": "2026-03-02T09:00:00.000Z"
            }, extra || {}))
            const messages = [
                text("c1", "inbound", "Здравствуйте! Заказ №48213 должен был прийти вчера, но его до сих пор нет 😕",
                     { "status": "read" }),
                rows.events[0],
                text("c2", "outbound", "Добрый день! Меня зовут Анна, сейчас всё проверю 🙌", { "originator": agent }),
                text("c3", "outbound", "Посылка задержалась на сортировке. Оставьте, пожалуйста, контакты — курьер позвонит заранее.",
                     { "originator": agent }),
                rows.forms[1],
                text("c4", "inbound", "Заполнила 👍 Трек смотрю здесь: https://example.org/track/48213",
                     { "status": "read" }),
                text("c5", "outbound", "Курьер привезёт заказ сегодня с 14:00 до 18:00. Могу ещё чем-нибудь помочь?", {
                         "originator": { "service": "bot", "name": "Mivora" },
                         "buttons": [
                             { "type": "template", "value": "demo.menu", "caption": "Главное меню" },
                             { "type": "template", "value": "demo.operator", "caption": "Позвать оператора" },
                             { "type": "url", "value": "https://example.org/delivery", "caption": "Условия доставки" }
                         ]
                     }),
                text("c6", "inbound", "Нет, спасибо! Жду курьера", { "status": "sent" })
            ]
            ChatScreenTesting.fill(view.screen, messages, [
                "2026-03-02T09:58:00.000Z", "2026-03-02T10:00:00.000Z", "2026-03-02T10:01:00.000Z",
                "2026-03-02T10:02:00.000Z", "2026-03-02T10:03:00.000Z", "2026-03-03T11:15:00.000Z",
                "2026-03-03T11:16:00.000Z", "2026-03-03T11:17:00.000Z"
            ])
            tryVerify(() => view.list.count === messages.length, 5000)
            const typing = findChild(view.list, "typingRow")
            verify(typing, "the typing row")
            typing.chatModel = createTemporaryObject(typingStandIn, root)
            tryVerify(() => typing.indicator !== null)
            const composer = view.composerSlot.item
            composer.field.text = "Подскажите, а можно\nперенести доставку на завтра?"
            tryVerify(() => view.list.atYEnd && !view.scrolling, 5000, "at the bottom")
            // Past the rows' insert transitions.
            tryVerify(() => {
                          for (let i = 0; i < view.list.count; ++i) {
                              const row = view.list.itemAtIndex(i)
                              if (row && (row.opacity < 1 || row.scale < 1))
                                  return false
                          }
                          return true
                      }, 5000)
            stage.capture(testCase, "chat-screen")
            ThemeTesting.installHostTheme()
            stage.capture(testCase, "chat-screen-host-theme")
            ThemeTesting.installDefaultTheme()
            // The start of it: the day chip, the operator joining and the form.
            // The list is laid out bottom to top: its end is the oldest row.
            view.list.positionViewAtEnd()
            tryVerify(() => view.list.atYBeginning, 5000)
            stage.capture(testCase, "chat-screen-top")
        }
            // What grows at the end of a list that follows it, once the list is at
        // rest there: the user's own picture whose copy comes late, the typing
        // row. The list stays at its end, the row whole above the composer; a
        // user who wheels away as it grows stays where the wheel left the list.
        function test_whatGrowsAtTheEndIsFollowed_data() {
            return [
                { "tag": "an own picture sent from above, its copy late", "grows": "picture" },
                { "tag": "the typing row", "grows": "typing" },
                { "tag": "an own picture, wheeled away as it comes", "grows": "picture", "away": true },
                { "tag": "the typing row, wheeled away as it comes", "grows": "typing", "away": true }
            ]
        }
        function test_whatGrowsAtTheEndIsFollowed(data) {
            AttachmentTesting.install()
            try {
                const view = makeScreen(40)
                const wheel = (steps, delta) => {
                    for (let i = 0; i < steps; ++i)
                        mouseWheel(view.list, view.list.width / 2, view.list.height / 2, 0, delta)
                }
                let item = null
                let grow = null
                let grown = null
                if (data.grows === "picture") {
                    // Read far above, then the user's own picture.
                    wheel(10, 120)
                    tryVerify(() => !view.list.moving && !view.following && view.jumpButton.visible, 5000,
                              "read above")
                    const file = AttachmentTesting.picture("late-copy.png", 300, 260, "teal")
                    const url = AttachmentTesting.heldUrl("late/" + data.tag.replace(/[^a-z]+/g, "-") + ".png")
                    const attachment = { "type": "image", "url": url.toString(), "filename": "photo.png",
                                         "mid": "late-img" }
                    ChatScreenTesting.fill(view.screen, [BubbleTesting.message({ "mid": "late", "type": "inbound",
                        "date": "2026-03-03T13:00:00.000Z", "attachment": [attachment] })], ["2026-03-03T13:00:00.000Z"])
                    // What the chat state's ownMessageAdded asks of the screen.
                    view.screen.requestScroll(true)
                    item = rowOf(view, "late")
                    tryVerify(() => item.bubble.attachmentRow.entries.count > 0
                              && item.bubble.attachmentRow.entries.itemAt(0).row !== null)
                    const picture = item.bubble.attachmentRow.entries.itemAt(0).row
                    tryVerify(() => AttachmentTesting.heldRequests() === 1, 10000, "the picture asked for")
                    grow = () => AttachmentTesting.releaseHeld(file)
                    grown = () => picture.loaded && picture.height > 200
                } else {
                    item = findChild(view.list, "typingRow")
                    grow = () => item.chatModel = createTemporaryObject(typingStandIn, root)
                    grown = () => item.indicator !== null && item.height > 20
                }
                // At rest at the end, the row in its place, before it grows.
                tryVerify(() => view.list.atYEnd && !view.scrolling && !view.list.moving && view.following
                          && (data.grows !== "picture" || item.scale === 1 && item.opacity === 1 && item.slideX === 0),
                          5000, "at rest at the end")
                waitForRendering(view)
                const heightBefore = item.height
                if (data.away)
                    wheel(3, 120)
                grow()
                tryVerify(grown, 10000, "grown")
                verify(item.height > heightBefore + 20, "grew from " + heightBefore + " to " + item.height)
                tryVerify(() => !view.list.moving && !view.scrolling, 5000, "at rest")
                waitForRendering(view)
                if (data.away) {
                    verify(!view.following && view.jumpButton.visible && view.distanceToEnd > 48,
                           "left where the wheel took it: " + view.distanceToEnd + " px from the end")
                    return
                }
                tryVerify(() => view.list.atYEnd && !view.jumpButton.visible, 5000, "at the end")
                const listBottom = view.list.mapToItem(view, 0, view.list.height).y
                const rowBottom = item.mapToItem(view, 0, item.height).y
                verify(rowBottom <= listBottom + 0.5, "the row's end " + rowBottom + " above the list's " + listBottom)
            } finally {
                AttachmentTesting.uninstall()
            }
        }
    }
}
