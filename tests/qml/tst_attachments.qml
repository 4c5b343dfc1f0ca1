import QtQuick
import QtTest
import MivoraChat
import MivoraTesting

Item {
    id: root
    width: 1200
    height: 1000

    Component {
        id: rowComponent
        AttachmentRow { width: 390 }
    }

    Component {
        id: listComponent
        ListView {
            id: list
            property var messages: []
            width: 390
            height: 400
            model: list.messages.length
            BubbleStateStore { id: store }
            readonly property alias store: store
            delegate: ChatBubble {
                required property int index
                width: list.width
                message: list.messages[index]
                stateStore: store
            }
        }
    }

    Component {
        id: bubbleComponent
        ChatBubble {
            width: 390
            stateStore: BubbleStateStore {}
        }
    }

    Component {
        id: previewComponent
        Item {
            id: host
            property url shown
            Environment.quickPreview: ({ get: () => host.shown, set: url => host.shown = url })
            readonly property alias inner: inner
            Item { id: inner; QuickPreview { id: preview } readonly property alias preview: preview }
        }
    }

    Component {
        id: galleryComponent
        ScreenshotStage {
            id: stage
            property var messages: []
            width: 820
            height: column.implicitHeight + 24
            PatternBackground {}
            Grid {
                id: column
                x: 12
                y: 12
                columns: 2
                columnSpacing: 16
                rowSpacing: 8
                Repeater {
                    model: stage.messages
                    ChatBubble {
                        required property var modelData
                        width: 390
                        message: modelData
                    }
                }
            }
        }
    }

    Component {
        id: kindComponent
        ScreenshotStage {
            id: kindStage
            property var messages: []
            width: 820
            height: kindGrid.implicitHeight + 24
            PatternBackground {}
            Grid {
                id: kindGrid
                x: 12
                y: 12
                columns: 2
                columnSpacing: 16
                rowSpacing: 12
                Repeater {
                    model: kindStage.messages
                    ChatBubble {
                        required property var modelData
                        width: 390
                        message: modelData
                    }
                }
            }
        }
    }

    SignalSpy {
        id: fileTaps
        signalName: "clicked"
    }

    TestCase {
        id: testCase
        name: "Attachments"
        when: windowShown

        function init() {
            AttachmentTesting.install()
        }
        function cleanup() {
            ThemeTesting.installDefaultTheme()
        }

        function message(mid, type, attachments, extra) {
            const record = { "mid": mid, "type": type, "attachment": attachments, "date": "2024-03-05T10:05:00.000Z" }
            if (type === "outbound")
                record.originator = { "service": "agent", "name": "Anna" }
            for (const key in extra)
                record[key] = extra[key]
            return BubbleTesting.message(record)
        }
        function image(url, mid) {
            return { "type": "image", "url": url.toString(), "filename": "pic.png", "mid": mid || "img" }
        }
        function video(extra) {
            const v = { "type": "video", "url": "https://files.example/v/holiday-at-the-seaside-2024.mp4",
                        "filename": "holiday-at-the-seaside-2024.mp4", "length": 1572864, "mid": "vid" }
            for (const key in extra)
                v[key] = extra[key]
            return v
        }
        function file(url, extra) {
            const f = { "type": "file", "url": url.toString(), "filename": "Quarterly report.pdf", "filesize": "2560", "mid": "doc" }
            for (const key in extra)
                f[key] = extra[key]
            return f
        }
        function makeRow(msg, direction) {
            const row = createTemporaryObject(rowComponent, root, { "message": msg, "direction": direction })
            tryVerify(() => row.entries.count > 0 && row.entries.itemAt(0).row !== null)
            return row
        }
        function firstRow(row) {
            return row.entries.itemAt(0).row
        }

        // Entries sit on the sender's side, flush with the text bubble and the
        // caption's time; a narrower entry is centred under the widest.
        function test_entriesAlignLikeTextBubbles_data() {
            return [
                { tag: "inbound", type: "inbound" },
                { tag: "outbound", type: "outbound" },
            ]
        }
        function test_entriesAlignLikeTextBubbles(data) {
            const files = [image("https://files.example/a.png"),
                           file("https://files.example/r.pdf", { "filename": "A report with a long name.pdf" })]
            const bubble = createTemporaryObject(bubbleComponent, root, {
                message: message("m-side", data.type, files, { "text": "Hi" }) })
            tryVerify(() => bubble.attachmentRow && bubble.attachmentRow.entries.count === 2
                      && bubble.attachmentRow.entries.itemAt(1).row !== null)
            waitForRendering(bubble)
            const text = bubble.textRow.mapToItem(bubble, 0, 0).x
            const edge = data.type === "inbound" ? text + bubble.textRow.width : text
            const entries = bubble.attachmentRow.entries
            const picture = entries.itemAt(0), card = entries.itemAt(1)
            verify(picture.width < card.width, "the picture is the narrower")
            const cardLeft = card.mapToItem(bubble, 0, 0).x
            compare(data.type === "inbound" ? cardLeft + card.width : cardLeft, edge, "flush with the text bubble")
            fuzzyCompare(picture.mapToItem(bubble, 0, 0).x + picture.width / 2, cardLeft + card.width / 2, 0.5)
            // What is drawn: the card's bubble reaches the side, nothing beyond it.
            const shot = grabImage(bubble)
            const y = card.mapToItem(bubble, 0, card.height / 2).y
            const fill = data.type === "inbound" ? ChatThemeProvider.theme.messageColors.inboundBackground
                                                 : ChatThemeProvider.theme.messageColors.outboundBackground
            const inside = shot.pixel(data.type === "inbound" ? edge - 6 : edge + 6, y)
            verify(Math.abs(inside.r - fill.r) < 0.06 && Math.abs(inside.b - fill.b) < 0.06, "filled at the side: " + inside)
        }

        function test_pictureBounds_data() {
            return [
                { tag: "wide", w: 2000, h: 500 },
                { tag: "tall", w: 300, h: 3000 },
                { tag: "small", w: 40, h: 30 },
            ]
        }
        function test_pictureBounds(data) {
            const url = AttachmentTesting.picture(data.tag + ".png", data.w, data.h)
            const row = makeRow(message("m-" + data.tag, "inbound", [image(url)]), ChatBubbleShape.Direction.inbound)
            const picture = firstRow(row)
            tryVerify(() => picture.loaded, 10000)
            const maxW = picture.Window.width / 2
            const maxH = picture.Window.height / 3
            // The column (the row's width) bounds it as well.
            compare(picture.width, Math.min(Math.max(data.w, 111), maxW, row.width))
            compare(picture.height, Math.min(Math.max(data.h, 111), maxH))
            verify(picture.width >= 111 && picture.height >= 111)
            // Decoded at the least size that covers the frame in device pixels, never larger than the file.
            const decoded = ImageTesting.size(picture.entry.picture)
            const ratio = picture.Screen.devicePixelRatio > 0 ? picture.Screen.devicePixelRatio : 1
            const scale = Math.min(1, Math.max(Math.ceil(picture.frame.width * ratio) / data.w,
                                               Math.ceil(picture.frame.height * ratio) / data.h))
            fuzzyCompare(decoded.width, data.w * scale, 1)
            fuzzyCompare(decoded.height, data.h * scale, 1)
            const bg = findChild(picture, "imageBackground")
            compare(bg.strokeColor, ChatThemeProvider.theme.messageColors.borderStroke)
            verify(!findChild(picture, "imagePlaceholder").visible)
        }

        function test_placeholderWhileLoading() {
            const row = makeRow(message("m-wait", "outbound", [image(AttachmentTesting.silentUrl("wait.png"))]),
                                ChatBubbleShape.Direction.outbound)
            const picture = firstRow(row)
            compare(picture.width, 150)
            compare(picture.height, 150)
            verify(findChild(picture, "imagePlaceholder").visible)
            verify(findChild(picture, "imageSpinner").running)
            verify(!findChild(picture, "imageFailedSymbol").visible)
            verify(!picture.loaded)
        }

        // Every picture ends shown or in the failed look (the pattern at rest,
        // a picture symbol, no spinner), never spinning on: no web address, an
        // error answer, a refused connection, a cut body, a copy that is no
        // picture.
        function test_pictureEndsShownOrFailed_data() {
            return [
                { tag: "whole", shape: "whole", loaded: true },
                { tag: "no web address", address: "ftp://files.example/a.png", loaded: false },
                { tag: "404", shape: "missing", loaded: false },
                { tag: "refused", shape: "refused", loaded: false },
                { tag: "cut", shape: "cut", loaded: false },
                { tag: "reset", shape: "reset", loaded: false },
                { tag: "no picture", file: "nopicture.png", loaded: false },
            ]
        }
        function test_pictureEndsShownOrFailed(data) {
            const address = data.shape ? AttachmentTesting.pictureAddress(data.shape)
                          : data.file ? AttachmentTesting.file(data.file, 2000) : data.address
            const row = makeRow(message("m-ends-" + data.tag, "inbound", [image(address, "img-" + data.tag)]),
                                ChatBubbleShape.Direction.inbound)
            const picture = firstRow(row)
            tryVerify(() => picture.loaded || picture.failed, 10000, "the picture ends loading")
            compare(picture.loaded, data.loaded)
            compare(findChild(picture, "imagePlaceholder").visible, !data.loaded)
            compare(findChild(picture, "imageSpinner").visible, false)
            compare(findChild(picture, "imageFailedSymbol").visible, !data.loaded)
            if (!data.loaded) {
                compare(picture.width, 150)
                compare(picture.height, 150)
            }
        }

        function test_outlineCutsThePicture() {
            const url = AttachmentTesting.picture("outline.png", 400, 400)
            const row = makeRow(message("m-outline", "outbound", [image(url)]), ChatBubbleShape.Direction.outbound)
            const picture = firstRow(row)
            tryVerify(() => picture.loaded, 10000)
            waitForRendering(picture)
            const shot = grabImage(picture)
            const centre = shot.pixel(picture.width / 2, picture.height / 2)
            const corner = shot.pixel(1, 1)
            verify(!Qt.colorEqual(centre, corner), "the corner lies outside the outline")
        }

        function test_aTapHandsTheCopyToQuickLook() {
            const url = AttachmentTesting.picture("tap.png", 300, 200)
            const row = makeRow(message("m-tap", "inbound", [image(url)]), ChatBubbleShape.Direction.inbound)
            const picture = firstRow(row)
            tryVerify(() => picture.loaded, 10000)
            // A button: dimmed while pressed.
            compare(picture.opacity, 1)
            mousePress(picture)
            tryCompare(picture, "opacity", 0.6)
            mouseRelease(picture)
            compare(picture.opacity, 1)
            tryVerify(() => AttachmentTesting.quickPreview().endsWith("/tap.png"), 10000)
        }

        function test_cardInsets_data() {
            return [
                { tag: "video inbound", kind: "video", dir: ChatBubbleShape.Direction.inbound, lead: 12, trail: 18, vert: 12 },
                { tag: "video outbound", kind: "video", dir: ChatBubbleShape.Direction.outbound, lead: 18, trail: 12, vert: 12 },
                { tag: "file inbound", kind: "file", dir: ChatBubbleShape.Direction.inbound, lead: 12, trail: 24, vert: 8 },
                { tag: "file outbound", kind: "file", dir: ChatBubbleShape.Direction.outbound, lead: 18, trail: 12, vert: 8 },
                // Names wider than the column are cut inside the card.
                { tag: "video long name", kind: "video", dir: ChatBubbleShape.Direction.outbound, lead: 18, trail: 12, vert: 12,
                  name: "the-whole-recording-of-the-call-with-the-support-team-about-the-late-delivery.mp4" },
                { tag: "file long name", kind: "file", dir: ChatBubbleShape.Direction.inbound, lead: 12, trail: 24, vert: 8,
                  name: "every-invoice-sent-to-the-customer-in-the-last-financial-year-with-notes.pdf" },
            ]
        }
        function test_cardInsets(data) {
            const named = data.name ? { "filename": data.name } : {}
            const attachment = data.kind === "video" ? video(named) : file("https://files.example/r.pdf", named)
            const type = data.dir === ChatBubbleShape.Direction.inbound ? "inbound" : "outbound"
            const row = makeRow(message("m-" + data.tag, type, [attachment]), data.dir)
            const card = findChild(firstRow(row), data.kind === "video" ? "videoCard" : "fileCard")
            const content = data.kind === "video" ? card : card.children[1]
            const box = content.mapToItem(firstRow(row), 0, 0)
            compare(box.x, data.lead)
            compare(box.y, data.vert)
            compare(firstRow(row).width - box.x - content.width, data.trail)
            compare(firstRow(row).height - box.y - content.height, data.vert)
            verify(firstRow(row).width <= row.width)
            if (data.name) {
                const name = findChild(firstRow(row), data.kind === "video" ? "videoName" : "fileName")
                verify(name.truncated, "the name is cut")
                verify(name.mapToItem(firstRow(row), name.width, 0).x <= firstRow(row).width - data.trail)
            }
        }

        function test_aSlowDownloadHoldsTheFileButton() {
            const url = AttachmentTesting.heldUrl("slow/contract.pdf")
            const row = makeRow(message("m-slow", "inbound", [file(url, { "filename": "contract.pdf", "mid": "slow" })]),
                                ChatBubbleShape.Direction.inbound)
            const button = firstRow(row)
            verify(!button.isRunning && button.button.enabled)
            fileTaps.target = button
            fileTaps.clear()
            mouseClick(button)
            tryVerify(() => AttachmentTesting.heldRequests() === 1, 10000)
            verify(button.isRunning, "the download holds the button")
            verify(!button.button.enabled)
            compare(button.opacity, 0.5)
            verify(button.active, "it shimmers")
            mouseClick(button)
            compare(fileTaps.count, 1, "a tap while it runs is ignored")
            compare(AttachmentTesting.quickPreview(), "")

            AttachmentTesting.releaseHeld()
            tryVerify(() => !button.isRunning, 10000)
            verify(button.button.enabled)
            compare(button.opacity, 1)
            verify(AttachmentTesting.quickPreview().endsWith("/contract.pdf"), AttachmentTesting.quickPreview())
            fileTaps.target = null
        }

        function test_videoPlaysFromZeroEachTap() {
            const row = makeRow(message("m-play", "inbound", [video({})]), ChatBubbleShape.Direction.inbound)
            const card = firstRow(row)
            mouseClick(card)
            tryVerify(() => row.rowState.player !== null)
            const first = row.rowState.player
            tryVerify(() => card.popover.shown)
            const view = findChild(card.popover.popup.contentItem, "videoPlayerView")
            compare(view.width, card.Window.width - 32)
            compare(view.height, card.Window.height / 2)
            tryCompare(first, "playing", true)
            compare(AttachmentTesting.playerCalls(first), ["seek 0", "play"])
            card.entry.playVideo()
            verify(row.rowState.player !== first)
            compare(row.rowState.player.position, 0)
            // The new player's popover opens once the first one has left.
            tryVerify(() => card.popover.shown)
            keyClick(Qt.Key_Escape)
            tryVerify(() => row.rowState.player === null)
        }

        // The picture and the video card are buttons: dimmed while pressed, pressed
        // by Space, Return or Enter as by a tap: dimmed while the key is held,
        // once when it is let go, whatever the key's auto-repeats.
        function test_cardsAreButtons_data() {
            return [
                { tag: "video, space", kind: "video", key: Qt.Key_Space },
                { tag: "video, return", kind: "video", key: Qt.Key_Return },
                { tag: "video, enter", kind: "video", key: Qt.Key_Enter },
                { tag: "picture, space", kind: "image", key: Qt.Key_Space },
                { tag: "picture, return", kind: "image", key: Qt.Key_Return },
                { tag: "picture, enter", kind: "image", key: Qt.Key_Enter },
            ]
        }
        function test_cardsAreButtons(data) {
            const isVideo = data.kind === "video"
            const url = isVideo ? "" : AttachmentTesting.picture("key.png", 300, 200)
            const row = makeRow(message("m-key-" + data.tag, "inbound", [isVideo ? video({}) : image(url)]),
                                ChatBubbleShape.Direction.inbound)
            const card = firstRow(row)
            if (!isVideo)
                tryVerify(() => card.loaded, 10000)
            compare(card.Accessible.role, Accessible.Button)
            verify(card.activeFocusOnTab, "reached by Tab")
            if (isVideo) {
                compare(card.opacity, 1)
                mousePress(card)
                tryCompare(card, "opacity", 0.6)
                mouseRelease(card)
                compare(card.opacity, 1)
                tryVerify(() => row.rowState.player !== null)
                keyClick(Qt.Key_Escape)
                tryVerify(() => row.rowState.player === null)
            }
            let taps = 0
            if (!isVideo)
                card.tapped.connect(() => ++taps)
            card.forceActiveFocus()
            KeyTesting.send(card, data.key, true, false)
            for (let i = 0; i < 3; ++i)
                KeyTesting.send(card, data.key, true, true)
            compare(card.opacity, 0.6)
            wait(50)
            if (isVideo)
                verify(row.rowState.player === null, "nothing before the key is let go")
            else
                compare(taps, 0, "nothing before the key is let go")
            KeyTesting.send(card, data.key, false, false)
            compare(card.opacity, 1)
            if (isVideo) {
                tryVerify(() => row.rowState.player !== null)
            } else {
                compare(taps, 1)
                tryVerify(() => AttachmentTesting.quickPreview().endsWith("/key.png"), 10000)
            }
        }

        // "Full Screen" shows its symbol alone, white at the headline's size with a
        // fine dark shadow, 4 inside its edges; the title names it.
        function test_fullScreenIsTheSymbolAlone() {
            const row = makeRow(message("m-full", "outbound", [video({})]), ChatBubbleShape.Direction.outbound)
            const card = firstRow(row)
            if (!LogViews.contextMenusAvailable())
                skip("no context menus on this platform level")
            mouseClick(card, card.width / 2, card.height / 2, Qt.RightButton)
            tryVerify(() => card.contextMenu.menu.opened)
            let item = null
            tryVerify(() => (item = findChild(card.contextMenu.menu.contentItem, "fullScreen")) !== null)
            compare(item.Accessible.name, "Full Screen")
            compare(item.padding, 4)
            const symbol = findChild(item, "fullScreenSymbol")
            compare(symbol.name, "arrow.down.left.and.arrow.up.right")
            verify(Qt.colorEqual(symbol.color, "white"))
            compare(symbol.size, Fonts.size(Fonts.TextStyle.headline))
            verify(symbol.multicolor)
            verify(symbol.layer.enabled, "it casts a shadow")
            compare(item.width, symbol.width + 8)
            const texts = []
            const collect = node => {
                if (node.visible && node.text !== undefined && node.text === "Full Screen"
                        && node.textFormat !== undefined)
                    texts.push(node)
                for (let i = 0; i < node.children.length; ++i)
                    collect(node.children[i])
            }
            collect(item)
            compare(texts.length, 0, "no title drawn")
            card.contextMenu.menu.close()
        }

        // A message that fails while its video plays: the popover shows nothing
        // and the player stops, as when it hides.
        function test_thePopoverShowsNothingOnceTheMessageFailed() {
            const msg = message("m-fails", "inbound", [video({})])
            const row = makeRow(msg, ChatBubbleShape.Direction.inbound)
            const card = firstRow(row)
            mouseClick(card)
            tryVerify(() => row.rowState.player !== null && card.popover.shown)
            const player = row.rowState.player
            const view = findChild(card.popover.popup.contentItem, "videoPlayerView")
            const output = findChild(view, "videoOutput")
            verify(output.visible)
            tryCompare(player, "playing", true)
            AttachmentTesting.fail(msg, "Send failed")
            row.refresh()
            verify(row.rowState.isError)
            verify(!output.visible, "nothing shows")
            compare(player.playing, false)
            compare(AttachmentTesting.playerCalls(player).slice(-2), ["pause", "seek 0"])
            keyClick(Qt.Key_Escape)
            tryVerify(() => row.rowState.player === null)
        }

        function test_anErrorMessageGetsNoPlayer() {
            const failed = message("m-err", "inbound", [video({})])
            AttachmentTesting.fail(failed, "Send failed")
            const row = makeRow(failed, ChatBubbleShape.Direction.inbound)
            mouseClick(firstRow(row))
            compare(row.rowState.player, null)
            verify(!firstRow(row).popover.shown)
        }

        function test_stateOutlivesItsDelegate() {
            let messages = [message("first", "inbound", [video({})])]
            for (let i = 0; i < 60; ++i)
                messages.push(BubbleTesting.message({ "mid": "t" + i, "type": "inbound", "text": "line " + i,
                                                      "date": "2024-03-05T10:06:00.000Z" }))
            const list = createTemporaryObject(listComponent, root, { "messages": messages })
            tryVerify(() => list.itemAtIndex(0) && list.itemAtIndex(0).attachmentRow)
            const state = list.itemAtIndex(0).attachmentRow.rowState
            state.locationDescription = "kept"
            list.positionViewAtEnd()
            tryVerify(() => list.itemAtIndex(0) === null)
            list.positionViewAtBeginning()
            tryVerify(() => list.itemAtIndex(0) && list.itemAtIndex(0).attachmentRow)
            compare(list.itemAtIndex(0).attachmentRow.rowState, state)
            compare(list.itemAtIndex(0).attachmentRow.rowState.locationDescription, "kept")
        }

        function test_quickPreviewIsWrittenFromQml() {
            const host = createTemporaryObject(previewComponent, root)
            compare(host.inner.preview.url, "")
            host.inner.preview.url = "file:///tmp/a.pdf"
            compare(host.shown, "file:///tmp/a.pdf")
            compare(host.inner.Environment.quickPreview.get(), "file:///tmp/a.pdf")
            host.inner.Environment.quickPreview.set("file:///tmp/b.pdf")
            compare(host.shown, "file:///tmp/b.pdf")
        }

        function gallery() {
            const wide = AttachmentTesting.picture("gallery-wide.png", 1200, 800)
            const tall = AttachmentTesting.picture("gallery-tall.png", 600, 900)
            const small = AttachmentTesting.picture("gallery-small.png", 160, 120)
            const waiting = AttachmentTesting.silentUrl("gallery-wait.png")
            return [
                message("g-in-img", "inbound", [image(wide, "a")]),
                message("g-out-img", "outbound", [image(tall, "b")]),
                message("g-in-wait", "inbound", [image(waiting, "c")]),
                message("g-out-wait", "outbound", [image(waiting, "d")]),
                message("g-in-video", "inbound", [video({})]),
                message("g-out-video", "outbound", [video({ "mid": "v2" })]),
                message("g-in-file", "inbound", [file("https://files.example/r.pdf")]),
                message("g-out-file", "outbound", [file("https://files.example/data.xlsx",
                                                        { "filename": "data.xlsx", "filesize": "3584", "mid": "d2" })]),
                message("g-in-mixed", "inbound", [image(small, "e"), file("https://files.example/notes.txt",
                                                        { "filename": "notes.txt", "mid": "d3" }), video({ "mid": "v3" })]),
            ]
        }

        // Image rows of `item` whose picture is drawn.
        function loadedPictures(item) {
            let count = item.loaded === true && item.entry !== undefined ? 1 : 0
            for (let i = 0; i < item.children.length; ++i)
                count += loadedPictures(item.children[i])
            return count
        }

        // Each kind on its own, inbound beside outbound.
        function test_kindScreenshots_data() {
            const wide = AttachmentTesting.picture("kind-wide.png", 1600, 900)
            const tall = AttachmentTesting.picture("kind-tall.png", 600, 900)
            const small = AttachmentTesting.picture("kind-small.png", 60, 40)
            const waiting = AttachmentTesting.silentUrl("kind-wait.png")
            const longName = "a-very-long-recording-of-the-support-call-about-the-delivery-2024-final.mp4"
            return [
                { tag: "image", pictures: 4, messages: [
                    message("k-in-wide", "inbound", [image(wide, "k1")]),
                    message("k-out-tall", "outbound", [image(tall, "k2")]),
                    message("k-in-wait", "inbound", [image(waiting, "k3")]),
                    message("k-out-wait", "outbound", [image(waiting, "k4")]),
                    message("k-in-small", "inbound", [image(small, "k5")]),
                    message("k-out-small", "outbound", [image(small, "k6")]),
                ] },
                { tag: "video", pictures: 0, messages: [
                    message("k-in-video", "inbound", [video({ "mid": "k7" })]),
                    message("k-out-video", "outbound", [video({ "mid": "k8" })]),
                    message("k-in-long", "inbound", [video({ "mid": "k9", "filename": longName, "length": 400000 })]),
                    message("k-out-long", "outbound", [video({ "mid": "k10", "filename": longName })]),
                ] },
                { tag: "file", pictures: 0, messages: [
                    message("k-in-pdf", "inbound", [file("https://files.example/r.pdf", { "mid": "k11" })]),
                    message("k-out-xlsx", "outbound", [file("https://files.example/data.xlsx",
                        { "filename": "data.xlsx", "filesize": "3584", "mid": "k12" })]),
                    message("k-in-txt", "inbound", [file("https://files.example/notes.txt",
                        { "filename": "notes.txt", "filesize": "500", "mid": "k13" })]),
                    message("k-out-odd", "outbound", [file("https://files.example/archive.bin",
                        { "filename": "archive-of-every-invoice-sent-in-the-last-financial-year.bin",
                          "filesize": "1536000", "mid": "k14" })]),
                ] },
            ]
        }
        function test_kindScreenshots(data) {
            const stage = createTemporaryObject(kindComponent, root, { "messages": data.messages })
            tryVerify(() => loadedPictures(stage) === data.pictures, 15000)
            verify(stage.height <= root.height, "the whole stage is grabbed")
            waitForRendering(stage)
            stage.capture(testCase, "attachments-" + data.tag)
            ThemeTesting.installHostTheme()
            stage.capture(testCase, "attachments-" + data.tag + "-host-theme")
        }

        function test_galleryScreenshots() {
            const stage = createTemporaryObject(galleryComponent, root, { "messages": gallery() })
            tryVerify(() => loadedPictures(stage) === 3, 15000)
            verify(stage.height <= root.height, "the whole stage is grabbed")
            waitForRendering(stage)
            stage.capture(testCase, "attachments-gallery")
            ThemeTesting.installHostTheme()
            stage.capture(testCase, "attachments-gallery-host-theme")
        }
    }
}
