import QtQuick
import QtTest
import MivoraChat
import MivoraTesting

Item {
    id: root
    width: 1200
    height: 1000

    Component {
        id: columnComponent
        AttachmentRow { width: 390 }
    }

    // Where the focus starts: Tab goes from here to what follows it.
    Component {
        id: tabStart
        Item {
            activeFocusOnTab: true
        }
    }

    Component {
        id: storeComponent
        BubbleStateStore {}
    }

    Component {
        id: bubbleComponent
        ChatBubble {
            width: 390
            stateStore: BubbleStateStore {}
        }
    }

    // Every card both ways in its bubble on the chat background, phone-wide.
    Component {
        id: galleryComponent
        ScreenshotStage {
            id: stage
            property var messages: []
            readonly property alias bubbles: bubbles
            width: 410
            height: cards.implicitHeight + 36

            BubbleStateStore {
                id: store
            }

            PatternBackground {}

            Column {
                id: cards
                x: 10
                y: 12
                width: 390
                spacing: 8

                Repeater {
                    id: bubbles
                    model: stage.messages

                    ChatBubble {
                        required property var modelData
                        width: cards.width
                        message: modelData
                        stateStore: store
                    }
                }
            }
        }
    }

    TestCase {
        id: testCase
        name: "AttachmentCards"
        when: windowShown

        function init() {
            GeocoderTesting.useFake(undefined, false)
        }

        function cleanup() {
            ThemeTesting.installDefaultTheme()
            BubbleTesting.stopRecordingUrls()
            GeocoderTesting.useDesktop()
        }

        property int made: 0

        // Each message its own mid: the row state is kept by mid.
        function message(type, attachment, extra) {
            made += 1
            const record = { mid: "m-" + type + "-" + made, type: type, date: "2024-03-05T10:05:00Z", attachment: [attachment] }
            for (const key in extra)
                record[key] = extra[key]
            return BubbleTesting.message(record)
        }

        function location(type, title) {
            const attachment = { type: "location", coordinates: { lat: 55.75, long: 37.62 } }
            if (title !== undefined)
                attachment.title = title
            return message(type, attachment)
        }

        function contact(type) {
            return message(type, { type: "contact", name: "support desk", phone_number: "+7 916 123-45-67" })
        }

        function product(type, extra) {
            return message(type, {
                type: "product", urlProduct: "https://shop.example/chair", name: "Oak chair",
                price: "12 990 ₽", urlImage: "not a picture address" }, extra)
        }

        // The first entry's row of `made` in an attachment column.
        function make(made, direction) {
            const column = createTemporaryObject(columnComponent, root, {
                message: made, stateStore: createTemporaryObject(storeComponent, root),
                direction: direction === undefined ? ChatBubbleShape.Direction.outbound : direction })
            waitForRendering(column)
            compare(column.entries.count, 1)
            return column.entries.itemAt(0).row
        }

        function directionOf(type) {
            return type === "inbound" ? ChatBubbleShape.Direction.inbound
                 : type === "outbound" ? ChatBubbleShape.Direction.outbound : ChatBubbleShape.Direction.none
        }

        function find(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = find(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        // The texts an item draws, in order (the icon font's glyphs among them).
        function drawn(item) {
            let texts = []
            if (!item.visible)
                return texts
            if (item.textFormat !== undefined && item.text !== "")
                texts.push(item.text)
            for (let i = 0; i < item.children.length; ++i)
                texts = texts.concat(drawn(item.children[i]))
            return texts
        }

        function test_locationWithoutLongitudeIsNothing() {
            const card = make(message("outbound", { type: "location", coordinates: { lat: 55.75 } }))
            compare(card.visible, false)
            compare(card.implicitWidth, 0)
            compare(card.implicitHeight, 0)
        }

        function test_paddingsAndFillsByDirection_data() {
            const colors = ChatThemeProvider.theme.messageColors
            return [
                { tag: "location inbound", kind: "location", type: "inbound", leading: 12, trailing: 24, fill: colors.inboundBackground },
                { tag: "location outbound", kind: "location", type: "outbound", leading: 18, trailing: 12, fill: colors.outboundBackground },
                { tag: "contact inbound", kind: "contact", type: "inbound", leading: 12, trailing: 24, fill: colors.inboundBackground },
                { tag: "contact general", kind: "contact", type: "general", leading: 18, trailing: 12, fill: colors.outboundBackground },
                { tag: "product inbound", kind: "product", type: "inbound", leading: 12, trailing: 16, fill: colors.inboundBackground,
                  text: colors.outboundText },
                { tag: "product outbound", kind: "product", type: "outbound", leading: 18, trailing: 12, fill: colors.outboundBackground,
                  text: colors.inboundText },
                { tag: "product general", kind: "product", type: "general", leading: 18, trailing: 12, fill: colors.outboundBackground,
                  text: colors.outboundText },
            ]
        }

        function test_paddingsAndFillsByDirection(data) {
            const made = data.kind === "location" ? location(data.type, "Office")
                       : data.kind === "contact" ? contact(data.type) : product(data.type, { text: "Look" })
            const card = make(made, directionOf(data.type))
            const content = find(card, "content")
            // Texts may settle their size a frame later (fonts, polish) on a loaded machine.
            const top = data.kind === "product" ? 8 : 6
            const bottom = data.kind === "product" ? 10 : 6
            const insets = () => {
                const at = content.mapToItem(card, 0, 0)
                return [at.x, card.width - at.x - content.width, at.y, card.height - at.y - content.height]
            }
            tryVerify(() => {
                const [leading, trailing, y, below] = insets()
                return leading === data.leading && Math.abs(trailing - data.trailing) <= 1
                    && y === top && Math.abs(below - bottom) <= 1
            }, 5000, "insets at first read " + JSON.stringify(insets()) + ", expected "
               + JSON.stringify([data.leading, data.trailing, top, bottom]))
            compare(card.background.fillColor, data.fill)
            compare(card.background.strokeColor, ChatThemeProvider.theme.messageColors.borderStroke)
            compare(card.background.pre, data.kind !== "product", "location and contact sit on the last-of-group shape")
            compare(card.background.next, false)
            if (data.text !== undefined) {
                compare(find(card, "name").color, data.text)
                compare(find(card, "price").color, data.text)
                compare(card.messageLabel.color, data.text)
            }
        }

        // A host theme: white text on the user's green bubbles, dark on the support
        // side's cream ones, and its primary colour the user's bubble's own.
        function test_cardTextsTakeTheColoursOfTheirDirection_data() {
            return [
                { tag: "location inbound", kind: "location", type: "inbound", label: "description", accent: "hint" },
                { tag: "location outbound", kind: "location", type: "outbound", label: "description", accent: "hint" },
                { tag: "location coordinates", kind: "location", type: "outbound", label: "coordinates", accent: "hint" },
                { tag: "contact inbound", kind: "contact", type: "inbound", label: "name", accent: "callTitle" },
                { tag: "contact outbound", kind: "contact", type: "outbound", label: "name", accent: "callTitle" },
                { tag: "contact general", kind: "contact", type: "general", label: "name", accent: "callTitle" },
                { tag: "product inbound", kind: "product", type: "inbound", label: "name", accent: "time" },
                { tag: "product outbound", kind: "product", type: "outbound", label: "name", accent: "time" },
            ]
        }

        function test_cardTextsTakeTheColoursOfTheirDirection(data) {
            ThemeTesting.installHostTheme()
            const colors = ChatThemeProvider.theme.messageColors
            const primary = ChatThemeProvider.theme.generalColors.primaryColor
            verify(!Qt.colorEqual(colors.inboundText, colors.outboundText))
            verify(Qt.colorEqual(colors.inboundBackground, primary))
            const made = data.kind === "location" ? location(data.type, "Office")
                       : data.kind === "contact" ? contact(data.type) : product(data.type, { text: "Look" })
            const card = make(made, directionOf(data.type))
            const text = data.type === "outbound" ? colors.inboundText : colors.outboundText
            compare(find(card, data.label).color, text)
            // The primary colour, unless the card is filled with it.
            compare(find(card, data.accent).color, data.type === "inbound" ? text : primary)
            if (data.kind === "product")
                compare(find(card, "detailsFill").color, data.type === "inbound" ? text : primary)
        }

        function test_locationTapOpensTheFourMapsAndACancel() {
            BubbleTesting.recordUrls()
            const card = make(location("outbound"))
            mouseClick(card)
            tryCompare(card.menu, "opened", true)
            compare(card.logic.showLocationOpener, true)
            const titles = []
            for (let i = 0; i < card.menu.count; ++i) {
                const item = card.menu.itemAt(i)
                if (item.text !== undefined && item.text !== "")
                    titles.push(item.text)
            }
            compare(titles, ["Open in Google Maps", "Open in Yandex Maps", "Open in 2GIS", "Open in \uF8FF Maps", "Cancel"])
            // No font has U+F8FF: the last title draws it as the logo symbol, and reads it as a word.
            const appleMaps = card.menu.itemAt(3)
            compare(drawn(appleMaps), ["Open in ", SymbolGlyphs.glyph("applelogo"), " Maps"])
            compare(drawn(card.menu.itemAt(0)), ["Open in Google Maps"])
            compare(appleMaps.Accessible.name, "Open in Apple Maps")

            const expected = ["comgooglemaps://?q=55.75,37.62&zoom=14", "yandexmaps://maps.yandex.ru/?pt=37.62,55.75&z=14",
                              "dgis://2gis.ru/routeSearch/rsType/car/to/(37.62,55.75)",
                              "http://maps.apple.com/?ll=55.75,37.62&q=55.75,37.62"]
            for (let i = 0; i < 4; ++i) {
                if (!card.menu.opened)
                    mouseClick(card)
                tryCompare(card.menu, "opened", true)
                const item = card.menu.itemAt(i)
                mouseClick(item)
                tryCompare(card.menu, "visible", false)
                compare(card.logic.showLocationOpener, false)
                compare(BubbleTesting.opened.length, i + 1)
                compare(BubbleTesting.opened[i], expected[i])
            }
            mouseClick(card)
            tryCompare(card.menu, "opened", true)
            mouseClick(card.menu.itemAt(card.menu.count - 1))
            tryCompare(card.menu, "visible", false)
            compare(card.logic.showLocationOpener, false)
            compare(BubbleTesting.opened.length, 4, "cancel opens nothing")
            // A click outside the menu (on the card again) only closes it.
            mouseClick(card)
            tryCompare(card.menu, "opened", true)
            mouseClick(card, 4, 4)
            verify(!card.menu.opened, "the card's tap does not open it again")
            tryCompare(card.menu, "visible", false)
            compare(BubbleTesting.opened.length, 4, "the dismissing click opens nothing")
        }

        // The map menu opens under the card and stays within the attachment column,
        // on either side of the chat; near the window's bottom it opens above the
        // card, never over it.
        function test_mapMenuStaysWithinTheColumn_data() {
            return [{ tag: "inbound", type: "inbound" }, { tag: "outbound", type: "outbound" },
                    { tag: "inbound, at the bottom", type: "inbound", bottom: true },
                    { tag: "outbound, at the bottom", type: "outbound", bottom: true }]
        }

        function test_mapMenuStaysWithinTheColumn(data) {
            const column = createTemporaryObject(columnComponent, root, {
                message: location(data.type, "Office"), stateStore: createTemporaryObject(storeComponent, root),
                direction: directionOf(data.type) })
            waitForRendering(column)
            if (data.bottom) {
                column.y = root.Window.height - column.height - 20
                waitForRendering(column)
            }
            // The column's box: as wide as its one entry.
            const slot = column.entries.itemAt(0)
            const card = slot.row
            mouseClick(card)
            tryCompare(card.menu, "opened", true)
            const box = slot.mapToItem(null, 0, 0)
            const menu = card.menu.background
            const drawn = menu.mapToItem(null, 0, 0)
            verify(drawn.x >= box.x - 0.5 && drawn.x + menu.width <= box.x + slot.width + 0.5,
                   "menu " + drawn.x + "…" + (drawn.x + menu.width) + " in column " + box.x + "…" + (box.x + slot.width))
            if (data.bottom)
                verify(drawn.y + menu.height <= box.y + 1, "above the card: menu " + drawn.y + "…"
                       + (drawn.y + menu.height) + ", card " + box.y + "…" + (box.y + slot.height))
            else
                verify(drawn.y >= box.y + slot.height - 1, "under the card")
            card.menu.close()
            tryCompare(card.menu, "visible", false)
        }

        // The pin draws in two tiers of the accent: the pin itself in full, its
        // ground mark fainter.
        function test_pinDrawsInTwoTiers() {
            const card = make(location("outbound"))
            const pin = find(card, "pinSymbol")
            verify(pin !== null)
            waitForRendering(card)
            const image = grabImage(card)
            const origin = pin.mapToItem(card, 0, 0)
            const fill = card.background.fillColor
            const accent = card.accent
            const span = Math.hypot(accent.r - fill.r, accent.g - fill.g, accent.b - fill.b)
            // Per row of the symbol's box, the strongest ink: 0 the card's fill, 1 the full accent.
            const rows = []
            for (let y = 0; y < pin.height; ++y) {
                let strongest = 0
                for (let x = 0; x < pin.width; ++x) {
                    const p = image.pixel(Math.round(origin.x + x), Math.round(origin.y + y))
                    strongest = Math.max(strongest, Math.hypot(p.r - fill.r, p.g - fill.g, p.b - fill.b) / span)
                }
                rows.push(strongest)
            }
            const inked = rows.map((t, y) => t > 0.2 ? y : -1).filter(y => y >= 0)
            verify(inked.length > 4, "the pin is drawn")
            const top = inked[0], bottom = inked[inked.length - 1]
            verify(Math.max(...rows.slice(top, top + (bottom - top) / 2)) > 0.9, "the pin in full: " + rows)
            verify(rows[bottom] < 0.75, "the ground mark fainter: " + rows)
        }

        function test_locationTitleThenTheGeocodedName() {
            GeocoderTesting.useFake("Red Square", true)
            const card = make(location("outbound", "Office"))
            compare(card.descriptionLabel.text, "Office")
            tryVerify(() => GeocoderTesting.heldCount() === 1, 5000)
            GeocoderTesting.release()
            compare(card.descriptionLabel.text, "Red Square")
            tryCompare(card.descriptionLabel, "opacity", 1, 5000)
            compare(find(card, "coordinates").text, "55.75°, 37.62°")
            compare(find(card, "hint").text, "Показать на карте")
        }

        function test_contactCardCallsTheNumber() {
            BubbleTesting.recordUrls()
            const card = make(contact("outbound"))
            compare(find(card, "name").text, "Support Desk")
            compare(find(card, "number").text, "+7 (916) 123 45 67")
            compare(find(card, "callTitle").text, "Позвонить")
            mouseClick(card)
            compare(BubbleTesting.opened, ["tel:+7 916 123-45-67"]) // shown decoded
        }

        function test_productButtonOpensThePage() {
            BubbleTesting.recordUrls()
            const card = make(product("inbound", { text: "A **deal**", status: "read" }), ChatBubbleShape.Direction.inbound)
            compare(find(card, "caption").visible, true)
            compare(find(card, "readFlag").visible, true)
            compare(find(card, "name").truncated, false)
            mouseClick(find(card, "detailsButton"))
            compare(BubbleTesting.opened, ["https://shop.example/chair"])
        }

        // "Подробнее" by the keyboard: Tab reaches it and rings it; Return,
        // held, opens the page once when let go.
        function test_productButtonByTheKeyboard() {
            BubbleTesting.recordUrls()
            const card = make(product("inbound", {}), ChatBubbleShape.Direction.inbound)
            const button = find(card, "detailsButton")
            const before = createTemporaryObject(tabStart, root)
            before.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(button.activeFocus, "Tab does not reach it")
            const ring = findChild(button, "focusRing")
            verify(ring !== null && ring.visible, "no focus mark")
            let stamp = 1000000
            KeyTesting.send(button, Qt.Key_Return, true, false, 0, stamp)
            for (stamp += 500; stamp < 1000700; stamp += 40) {
                KeyTesting.send(button, Qt.Key_Return, false, true, 0, stamp)
                KeyTesting.send(button, Qt.Key_Return, true, true, 0, stamp)
            }
            compare(BubbleTesting.opened, [], "opened while held")
            KeyTesting.send(button, Qt.Key_Return, false, false, 0, stamp)
            tryCompare(BubbleTesting, "opened", ["https://shop.example/chair"])
        }

        // Every picture ends shown or in the failed look (the tinted square with
        // a picture symbol, no spinner), never spinning on, and without a
        // warning: a cut body fails like a missing one, also from a server that
        // offers HTTP/2 (where the engine's own loader took a JPEG cut short of
        // its length for a whole one).
        function test_productPictureEndsShownOrFailed_data() {
            return [
                { tag: "whole", shape: "whole", loaded: true },
                { tag: "empty address", address: "", loaded: false },
                { tag: "no address", address: "not a picture address", loaded: false },
                { tag: "404", shape: "missing", loaded: false },
                { tag: "refused", shape: "refused", loaded: false },
                { tag: "cut", shape: "cut", loaded: false },
                { tag: "reset", shape: "reset", loaded: false },
            ]
        }
        function test_productPictureEndsShownOrFailed(data) {
            const address = data.shape ? AttachmentTesting.pictureAddress(data.shape) : data.address
            const card = make(message("outbound", {
                type: "product", urlProduct: "https://shop.example/chair", name: "Oak chair",
                price: "12 990 ₽", urlImage: address }))
            const picture = find(card, "picture")
            tryVerify(() => picture.loaded || picture.failed, 10000, "the picture ends loading")
            compare(picture.loaded, data.loaded)
            compare(picture.failed, !data.loaded)
            compare(find(card, "placeholder").visible, !data.loaded)
            compare(find(card, "spinner").visible, false)
            compare(find(card, "failedSymbol").visible, !data.loaded)
            compare(picture.width, 113)
            compare(find(card, "productBlock").height, 113)
        }

        function test_productPlaceholderSpinsWhileThePictureLoads() {
            const card = make(message("outbound", {
                type: "product", urlProduct: "https://shop.example/chair", name: "Oak chair",
                price: "12 990 ₽", urlImage: AttachmentTesting.silentUrl("chair.jpg").toString() }))
            compare(find(card, "picture").loaded, false)
            compare(find(card, "picture").failed, false)
            compare(find(card, "placeholder").visible, true)
            compare(find(card, "spinner").visible, true)
            compare(find(card, "failedSymbol").visible, false)
            compare(find(card, "caption").visible, false, "no caption on the support side's cards")
        }

        // A name and a price that fit are drawn whole; longer ones end in an
        // ellipsis inside the card, on either side's card, with the caption.
        function test_aLongProductNameEndsInAnEllipsisInsideTheCard_data() {
            const longName = "Solid oak dining chair with a woven seat, natural finish"
            return [
                { tag: "fits", name: "Oak chair", price: "12 990 ₽", type: "outbound", cut: false },
                { tag: "long name", name: longName, price: "12 990 ₽", type: "outbound", cut: true },
                { tag: "long name, own card with caption", name: longName, price: "12 990 ₽", type: "inbound", cut: true },
                { tag: "long price", name: "Oak chair", price: "от 12 990 ₽ до 99 990 ₽ в зависимости от комплектации",
                  type: "outbound", cut: true },
            ]
        }
        function test_aLongProductNameEndsInAnEllipsisInsideTheCard(data) {
            const card = make(message(data.type, {
                type: "product", urlProduct: "https://shop.example/chair", name: data.name, price: data.price,
                urlImage: "" }, { status: "read" }), directionOf(data.type))
            const name = find(card, "name")
            const price = find(card, "price")
            compare(name.text, data.name)
            compare(name.lineCount, 1)
            compare(name.truncated || price.truncated, data.cut)
            if (!data.cut)
                verify(name.width >= name.implicitWidth, "the name " + name.implicitWidth + " in " + name.width)
            // Every text of the block ends inside the card's bubble, before its padding.
            const end = card.width - card.inset - card.trailingPadding + 0.5
            for (const item of [name, price, find(card, "detailsButton"), find(card, "caption")]) {
                if (!item.visible)
                    continue
                const right = item.mapToItem(card, item.width, 0).x
                verify(right <= end, item.objectName + " ends at " + right + ", past " + end)
            }
            verify(card.width <= 390)
            waitForRendering(card)
        }

        // A message without text: the card still starts with its (empty) text
        // line and the spacing after it, as one with a line of text does.
        function test_productWithoutTextStartsWithAnEmptyLine() {
            const bare = make(product("outbound", {}))
            const worded = make(product("outbound", { text: "Look" }))
            const line = find(bare, "messageText")
            compare(line.text, "")
            verify(line.height > 0, "the empty line takes its height")
            compare(line.height, find(worded, "messageText").height)
            compare(find(bare, "productBlock").y, line.height + 8)
            compare(find(bare, "productBlock").y, find(worded, "productBlock").y)
            compare(bare.height, worded.height)
        }

        // A tap on the error mark logs the failed message's event on the UI
        // logger, under the caption as on a product card.
        function test_anErrorMarkLogsWhereverItIsPlaced_data() {
            return [ { tag: "caption", card: false }, { tag: "product card", card: true } ]
        }
        function test_anErrorMarkLogsWhereverItIsPlaced(data) {
            const failed = data.card ? product("inbound", { text: "x" })
                                     : BubbleTesting.message({ mid: "m-fails-" + (++made), type: "inbound",
                                                               text: "Where is my order?", date: "2024-03-05T10:05:00Z" })
            const reason = "Upload failed: " + data.tag
            AttachmentTesting.fail(failed, reason)
            let flag = null
            if (data.card) {
                const card = make(failed, ChatBubbleShape.Direction.inbound)
                flag = find(card, "readFlag")
            } else {
                const bubble = createTemporaryObject(bubbleComponent, root, { message: failed })
                waitForRendering(bubble)
                flag = find(bubble.caption, "readFlag")
            }
            compare(flag.status, "error")
            const before = BubbleTesting.uiErrors().length
            mouseClick(find(flag, "errorButton"))
            tryVerify(() => BubbleTesting.uiErrors().length === before + 1)
            compare(BubbleTesting.uiErrors()[before], reason)
            mouseClick(find(flag, "errorButton"))
            tryVerify(() => BubbleTesting.uiErrors().length === before + 2)
        }

        function test_productWithoutStatusHasNoMark() {
            const card = make(product("inbound", { text: "x" }), ChatBubbleShape.Direction.inbound)
            compare(find(card, "caption").visible, true)
            compare(find(card, "readFlag").visible, false)
        }

        function test_zz_screenshots_data() {
            return [ { tag: "built-in", host: false }, { tag: "host", host: true } ]
        }

        function test_zz_screenshots(data) {
            if (data.host)
                ThemeTesting.installHostTheme()
            GeocoderTesting.useFake("Red Square, Moscow", true)
            const stage = createTemporaryObject(galleryComponent, root, { messages: [
                location("inbound"),
                location("outbound", "Office, Tverskaya 7"),
                contact("inbound"),
                message("outbound", { type: "contact", name: "служба поддержки", phone_number: "89161234567" }),
                product("inbound", { text: "Is this **chair** still available?", status: "read" }),
                product("outbound", { text: "Our pick for you: [oak chair](https://shop.example/chair)",
                                      originator: { service: "agent", name: "Anna" } }),
            ] })
            const firstLocation = stage.bubbles.itemAt(0).attachmentRow.entries.itemAt(0).row
            waitForRendering(stage)
            const suffix = data.host ? "-host" : ""
            stage.capture(testCase, "attachment-cards-before-geocoding" + suffix)
            GeocoderTesting.release()
            tryCompare(firstLocation.descriptionLabel, "text", "Red Square, Moscow")
            tryCompare(firstLocation.descriptionLabel, "opacity", 1, 5000)
            stage.capture(testCase, "attachment-cards" + suffix)
            mouseClick(firstLocation)
            tryCompare(firstLocation.menu, "opened", true)
            stage.capture(testCase, "attachment-cards-map-menu" + suffix, root)
            firstLocation.menu.close()
        }
    }
}
