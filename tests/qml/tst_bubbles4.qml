import QtQuick
import QtTest
import MivoraChat
import MivoraTesting

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: rateComponent
        ScreenshotStage {
            width: 480
            height: rate.implicitHeight + 24
            readonly property alias rate: rate
            RateEventBubble {
                id: rate
                y: 12
                width: parent.width
                eventId: "q-1"
                originator: "SupportBot"
            }
        }
    }

    Component {
        id: toolbarComponent
        ScreenshotStage {
            width: 390
            // As the bar: 44, or the header's height and 4 above and below.
            height: Math.max(44, Math.ceil(header.height) + 8)
            readonly property alias header: header
            readonly property alias debugMenu: debugMenu
            readonly property alias controller: controller
            ChatToolbarController {
                id: controller
            }
            ChatToolbarHeader {
                id: header
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                controller: controller
            }
            ChatDebugMenu {
                id: debugMenu
                anchors.right: parent.right
                controller: controller
            }
        }
    }

    Component {
        id: debugComponent
        ScreenshotStage {
            width: 390
            height: card.implicitHeight
            readonly property alias card: card
            DebugBubble {
                id: card
                width: parent.width
                height: implicitHeight
                event: { "type": "debugMessage", "eventId": "dbg-1", "nodeId": "n1", "nodeType": "condition",
                         "success": true, "outputData": { "number": 7 } }
            }
        }
    }

    Component {
        id: droppableComponent
        ScreenshotStage {
            width: 390
            height: 260
            readonly property alias card: card
            DroppableView {
                id: card
                anchors.fill: parent
                thumbnailViewBackgroundColor: "#d7e3fc"
                expandedViewBackgroundColor: "#fde2e4"
                thumbnailViewCornerRadius: 12
                expandedViewCornerRadius: 24
                textToCopy: "Order #42"
                thumbnail: Component {
                    Text { objectName: "thumb"; text: "Order #42"; padding: 16; font.pixelSize: 17 }
                }
                expanded: Component {
                    Text { objectName: "details"; text: "Order #42\nTwo items, delivered"; padding: 40; font.pixelSize: 17 }
                }
            }
        }
    }

    Component {
        id: headerComponent
        ScreenshotStage {
            width: 390
            height: 44
            readonly property alias title: title
            DefaultChatChannelListHeader {
                id: title
                anchors.centerIn: parent
                title: "mivora_chat_loading"
            }
        }
    }

    // A chat page that hands its toolbar to the bar, as a chat screen does.
    Component {
        id: toolbarInBarComponent
        ScreenshotStage {
            width: 390
            height: 120
            readonly property alias stack: stack
            NBNavigationStack {
                id: stack
                anchors.fill: parent
                root: Component {
                    Item {
                        readonly property alias toolbar: toolbar
                        readonly property Component barLeading: toolbar.leading
                        readonly property Component barTrailing: toolbar.trailing
                        ChatToolbar {
                            id: toolbar
                        }
                    }
                }
            }
        }
    }

    Component {
        id: barComponent
        NavigationBar {
            width: 390
            canGoBack: true
        }
    }
    Component {
        id: tallItem
        Item {
            width: 100
            height: 60
        }
    }

    Component {
        id: modifierComponent
        ScreenshotStage {
            width: 390
            height: 120
            readonly property alias stack: stack
            NBNavigationStack {
                id: stack
                anchors.fill: parent
                root: Component {
                    DefaultChannelListHeaderModifier {
                        title: "Чаты"
                        Rectangle {
                            objectName: "channelList"
                            anchors.fill: parent
                            color: "#eef"
                        }
                    }
                }
            }
        }
    }

    TestCase {
        id: testCase
        name: "Bubbles4"
        when: windowShown

        function cleanup() {
            ThemeTesting.installDefaultTheme()
        }

        function captureBoth(stage, name) {
            stage.capture(testCase, name)
            ThemeTesting.installHostTheme()
            stage.capture(testCase, name + "-host-theme")
            ThemeTesting.installDefaultTheme()
        }

        // The highest contrast between a pixel of `target` drawn in `item`'s box and `background`.
        function strongestContrast(target, item, background) {
            waitForRendering(target)
            const shot = grabImage(target)
            const at = item.mapToItem(target, 0, 0)
            let best = 1
            for (let x = Math.ceil(at.x); x < at.x + item.width; ++x) {
                for (let y = Math.ceil(at.y); y < at.y + item.height; ++y)
                    best = Math.max(best, ChatThemeProvider.contrast(shot.pixel(x, y), background))
            }
            return best
        }

        function test_rating() {
            BubbleTesting.recordRates()
            const stage = createTemporaryObject(rateComponent, root)
            const rate = stage.rate
            // The stars' shimmer is the duration form, saturated also at rest.
            compare(rate.shimmer.duration, 0.66)
            compare(rate.shimmer.saturation, 1.2)
            waitForRendering(stage)
            captureBoth(stage, "rating-unrated")
            mouseClick(findChild(rate, "star3"))
            mouseClick(findChild(rate, "star3"))
            compare(BubbleTesting.sentRates(), [3])
            verify(rate.controller.waiting)
            compare(findChild(rate, "star3").name, "star.fill")
            compare(findChild(rate, "star4").name, "star")
            captureBoth(stage, "rating-rated")

            BubbleTesting.postRate("another")
            verify(!rate.controller.isSubitted)
            BubbleTesting.postRate("q-1")
            tryCompare(rate.thanks, "opacity", 1)
            tryCompare(rate.thanks, "scale", 1)
            tryCompare(rate.shimmer, "visible", false)
            captureBoth(stage, "rating-thanked")
        }

        // In a narrow window the bubble keeps the 30 px a support-side bubble
        // leaves at the trailing edge, and its title and thanks wrap inside it.
        function test_ratingKeepsWithinANarrowRow_data() {
            return [{ tag: "320", width: 320 }, { tag: "240", width: 240 }]
        }
        function test_ratingKeepsWithinANarrowRow(data) {
            const stage = createTemporaryObject(rateComponent, root, { width: data.width })
            const rate = stage.rate
            const background = findChild(rate, "rateBackground")
            const check = (text) => {
                const bubbleEnd = background.x + background.width
                verify(bubbleEnd <= rate.width - 30 + 0.5, "the bubble ends at " + bubbleEnd)
                verify(text.contentWidth <= text.width + 0.5, text.objectName + " wider than its box")
                const start = text.mapToItem(rate, 0, 0).x
                const end = text.mapToItem(rate, text.width, 0).x
                verify(start >= background.x + 20 - 0.5 && end <= bubbleEnd - 16 + 0.5,
                       text.objectName + " from " + start + " to " + end + " in a bubble to " + bubbleEnd)
                compare(text.truncated, false)
            }
            check(findChild(rate, "rateTitle"))
            BubbleTesting.postRate("q-1")
            tryCompare(rate.thanks, "scale", 1)
            tryCompare(rate.thanks, "opacity", 1)
            check(findChild(rate, "thanksText"))
            verify(stage.height >= rate.y + rate.height)
            captureBoth(stage, "rating-thanked-" + data.width)
        }

        // A title longer than two lines ends in "…" after its last whole word
        // that fits (a single word too long for the lines, after a character);
        // no word is split across the lines.
        function test_toolbarTitleEndsAfterAWholeWord_data() {
            return [
                { tag: "fits", title: "Поддержка", cut: false },
                { tag: "long", title: "Доставка заказа №1842 — изменение адреса и времени получения 🚚, курьер, подъезд, этаж", cut: true },
                { tag: "one word", title: "Оченьдлинноеназваниеобращениябезпробеловкотороеневлезаетвдвестроки", cut: true },
            ]
        }
        function test_toolbarTitleEndsAfterAWholeWord(data) {
            const stage = createTemporaryObject(toolbarComponent, root)
            stage.header.availableWidth = 220
            BubbleTesting.showSession(stage.controller, "", data.title, "thread-7")
            const title = findChild(stage.header, "headerTitle")
            waitForRendering(stage)
            verify(title.lineCount <= 2, title.lineCount + " lines")
            verify(!title.truncated, "cut by the text item: " + title.text)
            verify(title.contentWidth <= title.width + 0.5)
            if (!data.cut) {
                compare(title.text, data.title)
                return
            }
            verify(title.text.endsWith("…"), title.text)
            const kept = title.text.slice(0, -1)
            compare(data.title.indexOf(kept), 0, "not the title's start: " + title.text)
            verify(kept.length > 0)
            if (data.tag === "long") {
                verify(data.title.charAt(kept.length) === " " || ", —".indexOf(data.title.charAt(kept.length)) >= 0,
                       "cut inside a word: " + title.text)
                // Each line ends at a word's end.
                for (const word of kept.split(/\s+/))
                    verify(data.title.split(/\s+/).indexOf(word) >= 0 || data.title.indexOf(word + ",") >= 0,
                           "a piece of a word: " + word)
            }
            captureBoth(stage, "toolbar-title-" + data.tag.replace(" ", "-"))
        }

        function test_toolbarAndMenu() {
            const stage = createTemporaryObject(toolbarComponent, root)
            BubbleTesting.showSession(stage.controller, "", "Поддержка: оплата и доставка заказов", "thread-7")
            waitForRendering(stage)
            compare(findChild(stage.header, "headerTitle").text, "Поддержка: оплата и доставка заказов")
            compare(findChild(stage.header, "headerStatus").text, stage.controller.statusText)
            verify(stage.controller.statusText.length > 0)
            compare(findChild(stage.header, "headerSymbol").name, stage.controller.symbolName)
            captureBoth(stage, "toolbar")
            mouseClick(stage.debugMenu)
            tryVerify(() => stage.debugMenu.menu.opened)
            const titles = []
            let previous = -1
            for (const key of ["returnToStartState", "clearChatCache", "clearConnectionSettings", "cleanAll"]) {
                const item = findChild(stage.debugMenu.items, key)
                verify(item, key)
                verify(item.y > previous, key + " below the one before")
                previous = item.y
                titles.push(item.text)
            }
            compare(titles, ["Return to start state", "Clear char cache", "Clear connection settings", "Clean all"])
            // Opaque over the chat, its titles readable in both schemes.
            for (const scheme of [Ui.ColorScheme.light, Ui.ColorScheme.dark]) {
                stage.Environment.colorScheme = scheme
                const fill = stage.debugMenu.menu.background.color
                compare(fill.a, 1, "opaque")
                const title = strongestContrast(root.parent, findChild(stage.debugMenu.items, "clearChatCache"), fill)
                verify(title >= 4.5, "title contrast " + title + " in scheme " + scheme)
            }
            stage.Environment.colorScheme = undefined
            stage.capture(testCase, "toolbar-menu", root.parent)
            stage.debugMenu.menu.close()
        }

        function test_debugCard() {
            const stage = createTemporaryObject(debugComponent, root)
            waitForRendering(stage)
            compare(findChild(stage.card, "debugTitle").text, stage.card.model.title)
            verify(stage.card.model.title.length > 0)
            compare(stage.card.model.title, stage.card.model.title.toUpperCase())
            captureBoth(stage, "debug-card")
        }

        function test_droppable() {
            const stage = createTemporaryObject(droppableComponent, root)
            const card = stage.card
            waitForRendering(stage)
            const thumb = card.thumbnailItem
            const details = card.expandedItem
            verify(thumb && details, "both contents are built at once")
            captureBoth(stage, "droppable-collapsed")
            mouseClick(card)
            verify(card.show)
            tryCompare(card, "progress", 1)
            compare(card.thumbnailItem, thumb)
            compare(card.expandedItem, details)
            captureBoth(stage, "droppable-expanded")
            // The close mark is drawn on the card, readable there.
            const box = card.closeButton.mapToItem(card.frame, 0, 0)
            verify(box.x > 0 && box.y > 0 && box.x + card.closeButton.width < card.frame.width
                   && box.y + card.closeButton.height < card.frame.height, "inside the card")
            const mark = strongestContrast(stage, card.closeButton, card.expandedViewBackgroundColor)
            verify(mark >= 4.5, "close mark contrast " + mark)
            mouseClick(card.closeButton)
            verify(!card.show)
            tryCompare(card, "progress", 0)
            mouseClick(card)
            mouseClick(card, 20, card.height / 2)
            verify(!card.show)
        }

        function test_channelListHeader() {
            const stage = createTemporaryObject(headerComponent, root)
            waitForRendering(stage)
            // A text that is also a key of the library's tables stays as it is.
            compare(stage.title.text, "mivora_chat_loading")
            captureBoth(stage, "channel-list-header")
        }

        function test_toolbarInTheBar() {
            const stage = createTemporaryObject(toolbarInBarComponent, root)
            tryVerify(() => stage.stack.currentItem !== null && !stage.stack.view.busy)
            const toolbar = stage.stack.currentItem.toolbar
            BubbleTesting.showSession(toolbar.controller, "", "Поддержка", "thread-7")
            const header = findChild(stage.stack, "leadingItem").item
            verify(header !== null)
            compare(header.objectName, "chatHeader")
            compare(header.controller, toolbar.controller)
            compare(findChild(header, "headerTitle").text, "Поддержка")
            const menu = findChild(findChild(stage.stack, "trailingItem"), "chatDebugMenu")
            verify(menu !== null)
            compare(menu.controller, toolbar.controller)
            const headerAt = header.mapToItem(stage, 0, 0)
            const menuAt = menu.mapToItem(stage, 0, 0)
            verify(headerAt.y < 44 && menuAt.y < 44, "in the bar")
            verify(headerAt.x < stage.width / 2, "leading")
            verify(menuAt.x > stage.width / 2, "trailing")
            waitForRendering(stage)
            captureBoth(stage, "toolbar-in-bar")
        }

        // The bar grows with a two-line title, so the header keeps inside it; a
        // longer title ends in "…" after its last whole word that fits.
        function test_headerFitsInTheBar_data() {
            return [
                { tag: "one line", title: "Поддержка", lines: 1, cut: false },
                { tag: "two lines", title: "Служба поддержки: доставка заказов", lines: 2, cut: false },
                { tag: "cut after a word", lines: 2, cut: true,
                  title: "Служба поддержки интернет-магазина: доставка, возврат и обмен заказов, оплата и бонусы" }
            ]
        }

        function test_headerFitsInTheBar(data) {
            const stage = createTemporaryObject(toolbarInBarComponent, root)
            tryVerify(() => stage.stack.currentItem !== null && !stage.stack.view.busy)
            BubbleTesting.showSession(stage.stack.currentItem.toolbar.controller, "", data.title, "thread-7")
            const slot = findChild(stage.stack, "leadingItem")
            const bar = slot.parent
            const header = slot.item
            const title = findChild(header, "headerTitle")
            tryCompare(title, "lineCount", data.lines)
            compare(title.truncated, false, "cut by its own ellipsis, not by the line limit")
            if (data.cut) {
                const kept = title.text.slice(0, -1)
                verify(title.text.endsWith("…") && data.title.startsWith(kept) && kept.length > 6
                       && " ,:".includes(data.title.charAt(kept.length)), "cut after a word: " + title.text)
            } else {
                compare(title.text, data.title)
            }
            const top = header.mapToItem(bar, 0, 0).y
            verify(top >= 0, "cut at the top: " + top)
            verify(top + header.height <= bar.height - 1, "over the hairline")
            verify(stage.stack.currentItem.mapToItem(bar, 0, 0).y >= bar.height, "the page starts under the bar")
        }

        // The title takes the width the bar has beside the back button and the
        // menu: one line where it fits, two ending in "…" where it does not.
        function test_headerTakesTheBarsWidth_data() {
            return [
                { tag: "wide", width: 760, lines: 1, title: "Служба поддержки: доставка заказов" },
                { tag: "phone", width: 390, lines: 2,
                  title: "Служба поддержки интернет-магазина: доставка, возврат и обмен заказов, оплата и бонусы" }
            ]
        }
        function test_headerTakesTheBarsWidth(data) {
            const stage = createTemporaryObject(toolbarInBarComponent, root, { width: data.width })
            tryVerify(() => stage.stack.currentItem !== null && !stage.stack.view.busy)
            BubbleTesting.showSession(stage.stack.currentItem.toolbar.controller, "", data.title, "thread-7")
            const header = findChild(stage.stack, "leadingItem").item
            const title = findChild(header, "headerTitle")
            const menu = findChild(findChild(stage.stack, "trailingItem"), "chatDebugMenu")
            tryCompare(title, "lineCount", data.lines)
            if (data.lines === 1)
                compare(title.text, data.title)
            // Wider than the 220 it once had whatever the bar's width.
            verify(title.width > 220, "title " + title.width)
            verify(title.mapToItem(stage, title.width, 0).x <= menu.mapToItem(stage, 0, 0).x, "clear of the menu")
        }

        // A tall item grows the bar; without it the bar is 44 again.
        function test_barShrinksWhenItsTallItemGoes() {
            const bar = createTemporaryObject(barComponent, root, { leading: tallItem })
            compare(bar.height, 68)
            bar.leading = null
            compare(bar.height, 44)
            bar.trailing = tallItem
            compare(bar.height, 68)
            bar.trailing = null
            compare(bar.height, 44)
        }

        function test_channelListHeaderModifier() {
            const stage = createTemporaryObject(modifierComponent, root)
            tryVerify(() => stage.stack.currentItem !== null && !stage.stack.view.busy)
            const centre = findChild(stage.stack, "centreItem").item
            verify(centre !== null)
            compare(centre.text, "Чаты")
            verify(!findChild(stage.stack, "title").visible, "the centre item in place of the title")
            verify(findChild(stage.stack.currentItem, "channelList") !== null)
            // A new title shows at once; the header keeps nothing of its own.
            stage.stack.currentItem.title = "mivora_chat_loading"
            compare(findChild(stage.stack, "centreItem").item.text, "mivora_chat_loading")
            waitForRendering(stage)
            captureBoth(stage, "channel-list-header-in-bar")
        }
    }
}
