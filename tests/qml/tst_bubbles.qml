import QtQuick
import QtTest
import MivoraChat
import MivoraTesting

Item {
    id: root
    // The gallery's four phone-wide columns fit.
    width: 1600
    height: 1000

    Component {
        id: bubbleComponent
        ChatBubble { width: 390 }
    }

    Component {
        id: rowComponent
        TextRow {}
    }

    Component {
        id: redactableComponent
        RedactableText {}
    }

    Component {
        id: buttonComponent
        RowButton {}
    }

    Component {
        id: statusComponent
        StatusRow { width: 390 }
    }

    TextMetrics {
        id: bodyMetrics
        font: Fonts.system(Fonts.TextStyle.body, Fonts.Design.default_, Fonts.Weight.regular)
    }

    Component {
        id: barComponent
        NavigationBar {
            width: 390
            title: "Support"
        }
    }

    Component {
        id: galleryComponent
        ScreenshotStage {
            width: gallery.implicitWidth
            height: gallery.implicitHeight
            readonly property alias gallery: gallery
            BubbleGallery {
                id: gallery
                width: parent.width
                height: parent.height
            }
        }
    }

    TestCase {
        id: testCase
        name: "Bubbles"
        when: windowShown

        function cleanup() {
            ThemeTesting.installDefaultTheme()
            BubbleTesting.stopRecordingUrls()
        }

        function message(record) {
            return BubbleTesting.message(record)
        }

        function makeRow(properties) {
            const row = createTemporaryObject(rowComponent, root, properties)
            row.width = Qt.binding(() => Math.min(row.implicitWidth, 300))
            row.height = Qt.binding(() => row.implicitHeight)
            waitForRendering(row)
            return row
        }

        function oneLine() {
            return makeRow({ text: "one", y: 300 })
        }

        function childrenNamed(item, name) {
            let found = []
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.objectName === name)
                    found.push(child)
                found = found.concat(childrenNamed(child, name))
            }
            return found
        }

        // The window behind the rows is white; the inbound fill is a light blue.
        function isFill(pixel) {
            const fill = ChatThemeProvider.theme.messageColors.inboundBackground
            return Math.abs(pixel.r - fill.r) < 0.08 && Math.abs(pixel.g - fill.g) < 0.08
        }

        function isClear(pixel) {
            return pixel.r > 0.97 && pixel.g > 0.97 && pixel.b > 0.97
        }

        // The row keeps its paddings; the caption under it lies outside them, its
        // time (and the user's read mark) 12 from the edge on the sender's side.
        function test_sidesAndPaddings_data() {
            return [
                { tag: "inbound", type: "inbound", left: -1, right: 8, captionRight: 12 },
                { tag: "outbound", type: "outbound", left: 8, right: -1, captionLeft: 12 },
                { tag: "general", type: "general", left: -1, right: 38 },
            ]
        }

        function test_sidesAndPaddings(data) {
            const bubble = createTemporaryObject(bubbleComponent, root, {
                message: message({ mid: "m", type: data.type, text: "Hello", status: "read",
                                   date: "2024-03-05T10:05:00Z" }) })
            waitForRendering(bubble)
            const row = bubble.textRow
            const at = row.mapToItem(bubble, 0, 0)
            if (data.left >= 0)
                compare(at.x, data.left)
            if (data.right >= 0)
                compare(bubble.width - at.x - row.width, data.right)
            compare(bubble.caption.parent.visible, data.type !== "general", "general messages have no caption")
            if (data.type === "general")
                return
            const content = bubble.caption.content
            const from = content.mapToItem(bubble, 0, 0).x
            if (data.captionLeft)
                compare(from, data.captionLeft)
            if (data.captionRight) {
                verify(findChild(content, "readFlag").visible, "the read mark")
                compare(bubble.width - from - content.width, data.captionRight)
            }
        }

        // A failed message of the user's keeps its red mark when a later one groups
        // with it; a sent one in the same place has no caption.
        function test_failedMessageInAGroupShowsItsMark_data() {
            return [
                { tag: "failed", status: "error", mark: true },
                { tag: "sent", status: "sent", mark: false },
            ]
        }
        function test_failedMessageInAGroupShowsItsMark(data) {
            const later = message({ mid: "l", type: "inbound", text: "Later", status: "sent", date: "2024-03-05T10:05:20Z" })
            const bubble = createTemporaryObject(bubbleComponent, root, { y: 600, next: later,
                message: message({ mid: "f", type: "inbound", text: "Lost", status: data.status, date: "2024-03-05T10:05:00Z" }) })
            waitForRendering(bubble)
            compare(bubble.caption.parent.visible, data.mark)
            if (!data.mark)
                return
            const mark = findChild(bubble.caption, "readFlag")
            verify(mark.visible)
            const centre = mark.mapToItem(bubble, mark.width / 2, mark.height / 2)
            const trailing = bubble.textRow.mapToItem(bubble, bubble.textRow.width, 0).x
            verify(centre.x > trailing - 30 && centre.x < trailing, "under the bubble's trailing end")
            // Drawn: red around the mark's centre (its white "!" at the very centre).
            const shot = grabImage(bubble)
            let red = 0
            for (let dx = -5; dx <= 5; ++dx) {
                const pixel = shot.pixel(Math.round(centre.x + dx), Math.round(centre.y))
                if (pixel.r > 0.85 && pixel.g < 0.4 && pixel.b < 0.4)
                    ++red
            }
            verify(red >= 4, "red pixels: " + red)
        }

        function test_oneLetterRow() {
            const row = makeRow({ text: "a" })
            compare(row.width, 55)
            compare(row.height, 34)
            // Inbound text sits at the trailing side of the frame, outbound at the leading.
            verify(row.label.parent.x > 18)
            row.direction = ChatBubbleShape.Direction.outbound
            compare(row.label.parent.x, 18)
        }

        // Each row's text takes the colour that goes with its background, also
        // under a host theme whose two text colours differ.
        function test_textColourPairsWithTheBackground_data() {
            return [
                { tag: "inbound", direction: ChatBubbleShape.Direction.inbound, text: "outboundText" },
                { tag: "outbound", direction: ChatBubbleShape.Direction.outbound, text: "inboundText" },
                { tag: "general", direction: ChatBubbleShape.Direction.none, text: "inboundText" },
            ]
        }

        function test_textColourPairsWithTheBackground(data) {
            ThemeTesting.installHostTheme()
            const row = makeRow({ text: "a", direction: data.direction })
            compare(row.label.color, ChatThemeProvider.theme.messageColors[data.text])
        }

        function test_longCyrillicWraps() {
            const row = makeRow({ text: "Здравствуйте! Ваш заказ передан в службу доставки, курьер свяжется с вами за час до приезда." })
            compare(row.width, 300)
            verify(row.label.contentHeight > 2 * oneLine().label.contentHeight, "wrapped")
            compare(row.label.truncated, false)
            verify(row.height >= row.label.implicitHeight + 12)
        }

        // Three words of which two fit a line: the wrapped text is as wide as
        // its first line, and so is its bubble or capsule, not the whole row.
        function wrappingWords(font, room) {
            bodyMetrics.font = font
            let word = "m"
            do {
                word += "m"
                bodyMetrics.text = word
            } while (bodyMetrics.advanceWidth < 0.36 * room)
            bodyMetrics.text = word + " " + word
            return { "text": word + " " + word + " " + word, "line": Math.ceil(bodyMetrics.advanceWidth) }
        }

        function test_wrappedTextTakesItsWidestLine_data() {
            return [
                { tag: "general", type: "general" },
                { tag: "inbound", type: "inbound" },
                { tag: "outbound", type: "outbound" },
                { tag: "status notice", type: "status" },
            ]
        }

        function test_wrappedTextTakesItsWidestLine(data) {
            // 390 less the row's paddings (38) and the text's (36), or the capsule's (24).
            const words = wrappingWords(Fonts.system(Fonts.TextStyle.body, Fonts.Design.default_, Fonts.Weight.regular),
                                        data.type === "status" ? 390 - 24 : 390 - 38 - 36)
            if (data.type === "status") {
                const status = createTemporaryObject(statusComponent, root, { y: 600, text: words.text,
                    font: Fonts.system(Fonts.TextStyle.body, Fonts.Design.default_, Fonts.Weight.regular) })
                waitForRendering(status)
                compare(status.label.lineCount, 2)
                fuzzyCompare(status.capsule.width, words.line + 24, 1)
                return
            }
            const bubble = createTemporaryObject(bubbleComponent, root, { y: 600,
                message: message({ mid: "w", type: data.type, text: words.text, date: "2024-03-05T10:05:00Z" }) })
            waitForRendering(bubble)
            const row = bubble.textRow
            const line = oneLine().label.contentHeight
            verify(row.label.contentHeight > 1.5 * line && row.label.contentHeight < 2.5 * line,
                   "the same two lines as at the whole width")
            fuzzyCompare(row.width, words.line + 36 + 2 * row.inset, 1)
            verify(row.width < 390 - 38 - 40, "narrower than the row: " + row.width)
            // On the sender's side still; general rows keep 38 off the trailing edge.
            const at = row.mapToItem(bubble, 0, 0).x
            if (data.type === "outbound")
                compare(at, 8)
            else
                compare(bubble.width - at - row.width, data.type === "general" ? 38 : 8)
            if (data.type !== "inbound")
                return
            // Drawn: the fill ends at the text's first line; before it, the window.
            const shot = grabImage(bubble)
            const middle = row.mapToItem(bubble, 0, row.height / 2).y
            verify(isFill(shot.pixel(at + row.width / 2, middle)), "the bubble's body")
            verify(isClear(shot.pixel(at - 10, middle)), "clear before the bubble")
            verify(isClear(shot.pixel(30 + 10, middle)), "clear where a full-width bubble would start")
        }

        function test_textIsEscapedAndKeepsItsSpaces_data() {
            return [
                { tag: "markup", text: "<b>x</b>", contains: "&lt;b&gt;x&lt;/b&gt;" },
                { tag: "ampersand", text: "a & b", contains: "&amp;" },
                { tag: "link", text: "[help](https://example.com/help)", contains: "<a href=\"https://example.com/help\">" },
            ]
        }

        function test_textIsEscapedAndKeepsItsSpaces(data) {
            const row = makeRow({ text: data.text })
            verify(row.label.text.indexOf(data.contains) >= 0, row.label.text)
            if (data.tag === "markup")
                verify(row.label.text.indexOf("<b>x</b>") < 0)
        }

        function test_spacesAndBreaksStay() {
            const plain = makeRow({ text: "x" })
            const spaced = makeRow({ text: "   x" })
            verify(spaced.label.implicitWidth > plain.label.implicitWidth + 5, "leading spaces kept")
            const broken = makeRow({ text: "one\n\ntwo" })
            fuzzyCompare(broken.label.contentHeight, 3 * oneLine().label.contentHeight, 2)
        }

        function test_backgroundPixels() {
            const alone = makeRow({ text: "Hello there" })
            waitForRendering(alone)
            let image = grabImage(alone)
            const w = alone.width, h = alone.height
            verify(isFill(image.pixel(w - 3, h - 2)), "the tail's corner is filled")
            verify(isFill(image.pixel(w / 2, h / 2)), "the body is filled")
            verify(isClear(image.pixel(w - 2, 2)), "outside the rounded top-right corner")
            verify(isClear(image.pixel(2, 2)), "outside the rounded top-left corner")

            const first = makeRow({ text: "Hello there", next: true, y: 100 })
            waitForRendering(first)
            image = grabImage(first)
            const fw = first.width, fh = first.height
            verify(isClear(image.pixel(2 + 3, 3)), "a 16 corner leaves its corner clear")
            verify(isFill(image.pixel(fw - 2 - 4, fh - 4)), "the sender's 8 corner is filled there")
            verify(isClear(image.pixel(2 + 4, fh - 4)), "the 16 corner across is not")
            verify(isClear(image.pixel(0, fh / 2)), "2 of padding")
        }

        function test_chipSize() {
            const chip = createTemporaryObject(buttonComponent, root, { type: "template", value: "v", caption: "Menu" })
            verify(chip.implicitWidth > 28)
            compare(chip.height, Math.ceil(chip.label.height) + 20)
            compare(chip.label.lineCount, 1)
            compare(chip.label.font.pixelSize, Fonts.size(Fonts.TextStyle.body))
            const wide = createTemporaryObject(buttonComponent, root, { type: "template", value: "l",
                caption: "A rather long caption that needs two lines to fit in the chip", maximumWidth: 300 })
            verify(wide.width <= 300, wide.width)
            compare(wide.label.lineCount, 2)
            compare(wide.label.truncated, false)
            compare(wide.height, 2 * (chip.height - 20) + 20)
            // Two lines: as wide as the longer one, not the whole room.
            const words = wrappingWords(chip.labelFont, 300 - 28)
            const wrapped = createTemporaryObject(buttonComponent, root, { type: "template", value: "w",
                caption: words.text, maximumWidth: 300 })
            waitForRendering(wrapped)
            compare(wrapped.label.lineCount, 2)
            fuzzyCompare(wrapped.width, words.line + 28, 1)
            compare(wrapped.label.font.pixelSize, Fonts.size(Fonts.TextStyle.body))
            // Six words, two a line at full size: smaller until two lines hold them.
            const narrow = wrappingWords(chip.labelFont, 150 - 28)
            const overlong = createTemporaryObject(buttonComponent, root, { type: "template", value: "x",
                caption: narrow.text + " " + narrow.text, maximumWidth: 150 })
            waitForRendering(overlong)
            verify(overlong.width <= 150, overlong.width)
            verify(overlong.label.font.pixelSize < Fonts.size(Fonts.TextStyle.body), "shrunk to fit two lines")
            compare(overlong.label.lineCount, 2)
            compare(overlong.label.truncated, false)
            // Past 0.65 the text ends with an ellipsis.
            const cut = createTemporaryObject(buttonComponent, root, { type: "template", value: "c",
                caption: [narrow.text, narrow.text, narrow.text, narrow.text].join(" "), maximumWidth: 150 })
            waitForRendering(cut)
            compare(cut.label.font.pixelSize, Math.ceil(0.65 * Fonts.size(Fonts.TextStyle.body)))
            compare(cut.label.lineCount, 2)
            compare(cut.label.truncated, true)
            compare(chip.label.text, "Menu")
            const link = createTemporaryObject(buttonComponent, root, { type: "url", value: "https://example.com", caption: "Site" })
            compare(link.label.text, "Site  \u2197\uFE0E")
            verify(link.width > chip.width)
        }

        function test_linksGoThroughTheOpener() {
            BubbleTesting.recordUrls()
            const link = createTemporaryObject(buttonComponent, root, { type: "url", value: "https://example.com/a", caption: "Site" })
            waitForRendering(link)
            mouseClick(link)
            compare(BubbleTesting.opened, ["https://example.com/a"])
            const row = makeRow({ text: "[x](https://example.com/b) and [y](javascript:alert(1))" })
            row.label.linkActivated("https://example.com/b")
            row.label.linkActivated("javascript:alert(1)")
            compare(BubbleTesting.opened, ["https://example.com/a", "https://example.com/b"])
        }

        // An elided text has no line geometry to read: it still gets its bar.
        function test_redactedElidedTextDrawsABar() {
            const text = createTemporaryObject(redactableComponent, root, { width: 80, y: 500 })
            text.label.text = "A header long enough to be elided in eighty pixels"
            text.label.elide = Text.ElideRight
            text.label.maximumLineCount = 1
            text.Environment.redacted = true
            tryVerify(() => childrenNamed(text, "redactedBar").length === 1)
            const bar = childrenNamed(text, "redactedBar")[0]
            verify(bar.width > 0 && bar.width <= 80, "bar width " + bar.width)
        }

        function test_redactedRowsDrawBarsNotGlyphs() {
            const row = makeRow({ text: "Здравствуйте! Ваш заказ передан в службу доставки, курьер свяжется с вами." })
            row.Environment.redacted = true
            tryVerify(() => row.label.lineCount > 1 && childrenNamed(row, "redactedBar").length === row.label.lineCount)
            compare(row.label.text.indexOf("<"), -1, "plain text while redacted")
            compare(row.label.opacity, 0)
            const bars = childrenNamed(row, "redactedBar")
            verify(bars[0].width > bars[bars.length - 1].width || bars.length === 1)

            const bubble = createTemporaryObject(bubbleComponent, root, {
                message: message({ mid: "m", type: "inbound", text: "Hi", status: "read", date: "2024-03-05T10:05:00Z" }) })
            bubble.Environment.redacted = true
            compare(bubble.caption.content.opacity, 0)
            verify(findChild(bubble.caption, "redactedBar").visible)
        }

        function test_barTitleTakesTheAppearance() {
            const bar = createTemporaryObject(barComponent, root)
            const title = findChild(bar, "title")
            const plainColor = title.color
            bar.Environment.navigationBarAppearance = NavigationBarAppearances.of(ChatThemeProvider.theme)
            compare(title.color, ChatThemeProvider.theme.generalColors.primaryColor)
            compare(title.font.pixelSize, 16)
            compare(title.font.weight, Font.Medium)
            compare(findChild(bar, "hairline").color, ChatThemeProvider.theme.generalColors.inputHintColor)
            bar.Environment.navigationBarAppearance = undefined
            compare(title.color, plainColor)
        }

        function test_galleryScreenshots() {
            const stage = createTemporaryObject(galleryComponent, root)
            waitForRendering(stage)
            // The stored caption is read on a worker: it shows once that read ends.
            tryVerify(() => findChild(stage, "bubble-postback").textRow.visible, 5000, "the stored caption shows")
            for (const mid of ["card-location-in", "card-location-out", "card-contact-in", "card-contact-out",
                               "card-product-in", "card-product-out"]) {
                const card = findChild(stage, "bubble-" + mid).attachmentRow.entries.itemAt(0).row
                verify(card.visible && card.height > 0, mid + " draws its card")
            }
            stage.capture(testCase, "bubbles-gallery")
            ThemeTesting.installHostTheme()
            stage.capture(testCase, "bubbles-gallery-host-theme")
        }
    }
}
