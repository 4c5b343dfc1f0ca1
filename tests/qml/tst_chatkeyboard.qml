import QtQuick
import QtTest
import MivoraChat
import MivoraTesting

// The chat by keyboard: Tab goes through the controls of a chat longer than
// the screen (product cards' "details", server buttons) top to bottom, each
// brought into view with its focus ring before it shows; Space, Return and
// Enter press server buttons as the pointer does.
Item {
    id: root
    width: 390
    height: 700

    Component {
        id: stageComponent
        Item {
            readonly property alias before: before
            readonly property alias view: view
            width: root.width
            height: root.height

            // Where the focus starts: Tab goes from here into the chat.
            Rectangle {
                id: before
                width: 40
                height: 10
                color: "transparent"
                activeFocusOnTab: true
            }

            ChatView {
                id: view
                anchors.top: before.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
        }
    }

    TestCase {
        id: testCase
        name: "ChatKeyboard"
        when: windowShown

        function init() {
            ThemeTesting.installDefaultTheme()
            BubbleTesting.recordUrls()
            BubbleTesting.recordRates()
            GeocoderTesting.useFake(undefined, false)
        }
        function cleanup() {
            BubbleTesting.stopRecordingUrls()
            GeocoderTesting.useDesktop()
        }

        function product(mid, name) {
            return BubbleTesting.message({
                "mid": mid, "type": "outbound", "text": "Посмотрите " + name, "date": "2026-03-02T09:00:00.000Z",
                "originator": { "service": "bot", "name": "Mivora" },
                "attachment": [{ "type": "product", "urlProduct": "https://shop.example/" + mid, "name": name,
                                 "price": "12 990 ₽", "urlImage": "not a picture address" }]
            })
        }
        function card(mid, attachment) {
            return BubbleTesting.message({ "mid": mid, "type": "outbound", "date": "2026-03-02T09:00:00.000Z",
                                           "attachment": [attachment] })
        }
        function text(mid, type, body, extra) {
            return BubbleTesting.message(Object.assign({ "mid": mid, "type": type, "text": body,
                                                         "date": "2026-03-02T09:00:00.000Z" }, extra || {}))
        }

        // Every kind of control a row has: the mark of a message that failed,
        // four product cards, a contact and a location card, a rating's stars
        // and server buttons under the newest answer, among texts: several
        // screens high.
        // `after`: that many of the user's texts below the buttons' answer.
        function makeChat(after) {
            const stage = createTemporaryObject(stageComponent, root)
            const view = stage.view
            ChatScreenTesting.adopt(view.screen, "Магазин")
            const filler = "Длинное сообщение, чтобы чат был выше экрана: строка за строкой, "
                           + "пока текст не займёт несколько строк в пузыре."
            const messages = [
                text("t1", "inbound", "Подберите стул, пожалуйста", { "status": "error" }),
                product("p1", "Дубовый стул"),
                card("c1", { "type": "contact", "name": "Склад", "phone_number": "+7 916 123-45-67" }),
                text("t2", "outbound", filler),
                product("p2", "Стул из ясеня"),
                card("l1", { "type": "location", "coordinates": { "lat": 55.75, "long": 37.62 } }),
                BubbleTesting.eventMessage("rate"),
                text("t3", "inbound", filler, { "status": "read" }),
                text("t4", "outbound", filler),
                product("p3", "Кресло"),
                text("t5", "inbound", filler, { "status": "read" }),
                product("p4", "Табурет"),
                text("t6", "outbound", "Что-нибудь ещё?", {
                         "originator": { "service": "bot", "name": "Mivora" },
                         "buttons": [
                             { "type": "url", "value": "https://example.org/delivery", "caption": "Условия доставки" },
                             { "type": "template", "value": "menu", "caption": "Главное меню",
                               "urlTarget": "https://example.org/menu" },
                             { "type": "url", "value": "https://example.org/help", "caption": "Помощь" }
                         ]
                     })
            ]
            for (let i = 0; i < (after || 0); ++i)
                messages.push(text("u" + i, "inbound", filler, { "status": "read" }))
            const dates = messages.map((m, i) => "2026-03-02T09:" + String(10 + i) + ":00.000Z")
            ChatScreenTesting.fill(view.screen, messages, dates)
            tryVerify(() => view.list.count === messages.length, 5000)
            tryVerify(() => view.list.atYEnd && !view.scrolling, 5000, "at the bottom")
            // Past the rows' insert transitions.
            tryVerify(() => {
                          for (let i = 0; i < view.list.count; ++i) {
                              const row = view.list.itemAtIndex(i)
                              if (row && (row.opacity < 1 || row.scale < 1 || row.slideX !== 0 || row.slideY !== 0))
                                  return false
                          }
                          return true
                      }, 5000, "rows in place")
            verify(view.list.contentHeight > 2 * view.list.height, "a chat of several screens")
            return stage
        }

        function within(ancestor, item) {
            for (let parent = item; parent; parent = parent.parent)
                if (parent === ancestor)
                    return true
            return false
        }
        function inList(view, item) {
            return within(view.list, item)
        }

        // What the focused stop is: "details" of a card, a server button's caption, ...
        function describe(item) {
            if (item.objectName === "detailsButton")
                return "details"
            if (item.objectName === "card")
                return item.Accessible.role === Accessible.Link ? "contact" : "location"
            if (item.objectName.startsWith("star"))
                return "star"
            if (item.objectName === "errorButton")
                return "error"
            const label = findChild(item, "buttonLabel")
            return label ? label.text.replace(/\s*\u2197\uFE0E?$/, "") : item.objectName
        }

        // Its ring drawn, whole inside the list's viewport, clear of the jump button.
        function checkRing(view, stop, what) {
            const ring = findChild(stop, "focusRing")
            verify(ring && ring.visible, what + ": no focus ring")
            const box = ring.mapToItem(view.list, 0, 0, ring.width, ring.height)
            verify(box.y >= -0.5 && box.y + box.height <= view.list.height + 0.5,
                   what + ": its ring " + box.y + "…" + (box.y + box.height) + " outside the list 0…" + view.list.height)
            const jump = view.jumpButton
            if (jump.visible) {
                const over = jump.mapToItem(view.list, 0, 0, jump.width, jump.height)
                verify(box.x >= over.x + over.width || box.x + box.width <= over.x
                       || box.y + box.height <= over.y + 0.5,
                       what + ": its ring " + box.y + "…" + (box.y + box.height) + " under the jump button from "
                       + over.y)
            }
            return box
        }

        // Tab from before the chat, the list at its top: every control top to
        // bottom, each in view with its ring, then on to the composer.
        function test_tabGoesTopToBottomEachInView() {
            const stage = makeChat()
            const view = stage.view
            view.list.positionViewAtEnd()
            tryVerify(() => view.list.atYBeginning, 5000, "at the top")
            stage.before.forceActiveFocus()
            const seen = []
            let lastY = -Infinity
            for (let i = 0; i < 20; ++i) {
                keyClick(Qt.Key_Tab)
                const stop = root.Window.activeFocusItem
                verify(stop, "nothing focused")
                if (!inList(view, stop))
                    break
                const what = describe(stop)
                const box = checkRing(view, stop, "stop " + seen.length + " (" + what + ")")
                // Top to bottom: none higher in the content than the one before.
                const y = box.y + view.list.contentY
                verify(y >= lastY - 0.5, what + " above the stop before it")
                lastY = y
                seen.push(what)
            }
            compare(seen.join(", "), "error, details, contact, details, location, star, star, star, star, star, "
                    + "details, details, Условия доставки, Главное меню, Помощь")
            verify(!inList(view, root.Window.activeFocusItem), "the focus stays in the list")
            verify(within(view.composerSlot.item, root.Window.activeFocusItem), "past the list: the composer")
            compare(BubbleTesting.opened, [], "Tab opened something")
        }

        // Shift+Tab from the composer, the list at its bottom: the server
        // buttons from the last, then up through the rows out of view, each in
        // view with its ring. Space, Return and Enter press each kind once, as
        // the pointer does.
        function test_shiftTabGoesUpAndKeysPress() {
            const stage = makeChat()
            const view = stage.view
            // The composer's first control.
            view.composerSlot.item.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            const up = expected => {
                keyClick(Qt.Key_Tab, Qt.ShiftModifier)
                const stop = root.Window.activeFocusItem
                verify(stop && inList(view, stop), "Shift+Tab left the list before " + expected)
                compare(describe(stop), expected)
                checkRing(view, stop, expected)
                return stop
            }
            up("Помощь")
            keyClick(Qt.Key_Space)
            compare(BubbleTesting.opened, ["https://example.org/help"])
            const menuButton = up("Главное меню")
            keyPress(Qt.Key_Return)
            verify(menuButton.opacity < 1, "not drawn pressed while held")
            keyRelease(Qt.Key_Return)
            compare(BubbleTesting.opened, ["https://example.org/help", "https://example.org/menu"])
            up("Условия доставки")
            keyClick(Qt.Key_Enter)
            compare(BubbleTesting.opened.length, 3)
            compare(BubbleTesting.opened[2], "https://example.org/delivery")
            up("details")
            up("details")
            for (let star = 5; star >= 3; --star)
                up("star")
            keyClick(Qt.Key_Space)
            compare(BubbleTesting.sentRates(), [3])
            up("star")
            up("star")
            const location = up("location")
            keyClick(Qt.Key_Return)
            const menu = findChild(location.parent, "mapMenu")
            tryVerify(() => menu.opened, 5000, "the location's menu")
            menu.close()
            tryVerify(() => !menu.visible)
            location.forceActiveFocus(Qt.TabFocusReason)
            up("details")
            up("contact")
            keyClick(Qt.Key_Enter)
            compare(BubbleTesting.opened.length, 4)
            verify(BubbleTesting.opened[3].startsWith("tel:"), BubbleTesting.opened[3])
            up("details")
            keyClick(Qt.Key_Return)
            compare(BubbleTesting.opened.length, 5)
            compare(BubbleTesting.opened[4], "https://shop.example/p1")
            up("error")
            const errors = BubbleTesting.uiErrors().length
            keyClick(Qt.Key_Space)
            compare(BubbleTesting.uiErrors().length, errors + 1, "the failed message's mark")
            // Past the first: out of the list, before it.
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(stage.before.activeFocus, "Shift+Tab past the first stop")
        }

        // The list at its end, no control in view or made (the newest rows
        // are texts, several screens of them): from each start, Tab and Shift+Tab reach the next stop in
        // view with its ring, else the control around the list; the list
        // stays where no scrolling is needed.
        function test_keysAroundTheList_data() {
            return [
                { tag: "Shift+Tab from the composer", start: "composer", back: true, next: "Помощь", moves: true },
                { tag: "Tab from the last stop", start: "Помощь", back: false, next: "composer", moves: false },
                { tag: "Tab from before", start: "before", back: false, next: "Помощь", moves: true },
                { tag: "Tab between stops in view", start: "Условия доставки", back: false, next: "Главное меню",
                  moves: false },
                { tag: "Shift+Tab between stops in view", start: "Помощь", back: true, next: "Главное меню",
                  moves: false },
            ]
        }
        function test_keysAroundTheList(data) {
            const after = 16
            const stage = makeChat(after)
            const view = stage.view
            const composer = view.composerSlot.item.nextItemInFocusChain(true)
            const buttonNamed = caption => {
                const row = view.list.itemAtIndex(after)
                for (let item = row.nextItemInFocusChain(true); within(row, item); item = item.nextItemInFocusChain(true))
                    if (describe(item) === caption)
                        return item
                return null
            }
            verify(!view.list.itemAtIndex(after), "the buttons' row made")
            if (data.start === "composer") {
                composer.forceActiveFocus(Qt.TabFocusReason)
            } else if (data.start === "before") {
                stage.before.forceActiveFocus(Qt.TabFocusReason)
            } else {
                // The buttons in view, the jump button shown.
                view.list.positionViewAtIndex(after, ListView.Contain)
                wait(0)
                buttonNamed(data.start).forceActiveFocus(Qt.TabFocusReason)
                verify(view.jumpButton.visible)
            }
            const top = view.list.contentY
            keyClick(Qt.Key_Tab, data.back ? Qt.ShiftModifier : Qt.NoModifier)
            const now = root.Window.activeFocusItem
            if (data.next === "composer") {
                verify(now === composer, "past the list: " + (now ? now.objectName : "nothing"))
            } else {
                verify(now && inList(view, now), "not in the list: " + (now ? now.objectName : "nothing"))
                compare(describe(now), data.next)
                checkRing(view, now, data.next)
            }
            if (!data.moves)
                compare(view.list.contentY, top, "the list moved")
        }
    }
}
