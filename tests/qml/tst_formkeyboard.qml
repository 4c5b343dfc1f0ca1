import QtQuick
import QtTest
import MivoraChat
import MivoraTesting

// The in-chat form, the rating's stars and a failed message's mark by keyboard
// and pointer in a chat several screens high: a field keeps the focus where it
// is put (Tab, Shift+Tab, a click), showing its ring, what is typed stays in it
// and the list stays where it is; a sent form takes no second submission; every
// stop shows its whole ring; the send button reads as disabled or enabled as
// the fields are filled. Then the popovers: inside the window, whole, wherever
// their anchor is.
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

    Component {
        id: videoComponent
        AttachmentRow { width: root.width }
    }

    // The composer's notices that the keyboard came or went.
    SignalSpy {
        id: keyboardNotices
        signalName: "scrollRequested"
    }

    TestCase {
        id: testCase
        name: "FormKeyboard"
        when: windowShown

        readonly property string phoneMask: "^\\+?\\d{10,12}$"

        function init() {
            ThemeTesting.installDefaultTheme()
            BubbleTesting.recordForms()
        }

        function text(mid, type, body, extra) {
            return BubbleTesting.message(Object.assign({ "mid": mid, "type": type, "text": body,
                                                         "date": "2026-03-02T09:00:00.000Z" }, extra || {}))
        }
        // A form of three fields (the last one masked) holding `values`; its
        // comment names it.
        function form(name, values) {
            const placeholders = ["Имя", "E-mail", "Телефон"]
            const names = ["name", "email", "phone"]
            return BubbleTesting.formMessage({
                "id": "form-" + name,
                "comment": name,
                "button": { "show": true, "triggerPostback": "form." + name },
                "fields": placeholders.map((placeholder, i) => Object.assign(
                    { "name": names[i], "placeholder": placeholder, "value": values[i] || "" },
                    i === 2 ? { "mask": testCase.phoneMask } : {}))
            })
        }
        readonly property var filled: ["Анна", "anna@example.com", "+79001234567"]

        // Oldest first: a failed message, the stars, the four forms among texts.
        function makeChat() {
            const stage = createTemporaryObject(stageComponent, root)
            const view = stage.view
            ChatScreenTesting.adopt(view.screen, "Магазин")
            const filler = "Длинное сообщение, чтобы чат был выше экрана: строка за строкой, "
                           + "пока текст не займёт несколько строк в пузыре."
            const messages = [
                text("t1", "inbound", "Подберите стул, пожалуйста", { "status": "error" }),
                text("t2", "outbound", filler),
                BubbleTesting.eventMessage("rate"),
                form("empty", []),
                text("t3", "inbound", filler, { "status": "read" }),
                form("part", ["Анна"]),
                text("t4", "outbound", filler),
                form("filled", testCase.filled),
                text("t5", "inbound", filler, { "status": "read" }),
                form("sent", testCase.filled),
                text("t6", "outbound", "Спасибо!")
            ]
            const dates = messages.map((m, i) => "2026-03-02T09:" + String(10 + i) + ":00.000Z")
            ChatScreenTesting.fill(view.screen, messages, dates)
            tryVerify(() => view.list.count === messages.length, 5000)
            tryVerify(() => view.list.atYEnd && !view.scrolling, 5000, "at the bottom")
            settle(view)
            verify(view.list.contentHeight > 2 * view.list.height, "a chat of several screens")
            return stage
        }

        // Past the rows' insert transitions and any scrolling.
        function settle(view) {
            tryVerify(() => {
                          if (view.scrolling || view.list.moving)
                              return false
                          for (let i = 0; i < view.list.count; ++i) {
                              const row = view.list.itemAtIndex(i)
                              if (row && (row.opacity < 1 || row.scale < 1 || row.slideX !== 0 || row.slideY !== 0))
                                  return false
                          }
                          return true
                      }, 5000, "rows in place")
            verify(FrameTesting.waitForFrame(view))
        }

        function within(ancestor, item) {
            for (let parent = item; parent; parent = parent.parent)
                if (parent === ancestor)
                    return true
            return false
        }

        // The row made for the item found by `match` among the list's rows,
        // brought to the list's middle first when `index` (from the newest) is given.
        function findInRows(view, match) {
            for (let i = 0; i < view.list.count; ++i) {
                const row = view.list.itemAtIndex(i)
                const found = row ? match(row) : null
                if (found)
                    return found
            }
            return null
        }
        // The form whose comment is `name`, brought to the middle of the list.
        function showForm(view, name) {
            const match = row => {
                const box = findChild(row, "formBox")
                return box && findChild(box.parent, "formComment").text === name ? box.parent : null
            }
            for (let i = 0; i < view.list.count; ++i) {
                view.list.positionViewAtIndex(i, ListView.Center)
                const form = findInRows(view, match)
                if (form) {
                    const row = findInRows(view, r => within(r, form) ? r : null)
                    view.list.positionViewAtIndex(view.list.indexAt(0, row.y + 1) >= 0 ? view.list.indexAt(0, row.y + 1) : i,
                                                  ListView.Center)
                    settle(view)
                    return form
                }
            }
            fail("no form " + name)
        }
        function input(form, index) {
            return findChild(form.fieldRows.itemAt(index), "formInput")
        }
        function focused() {
            return root.Window.activeFocusItem
        }
        // Lets queued focus changes (Qt.callLater) run and a frame show.
        function flush(item) {
            verify(FrameTesting.waitForFrame(item))
            verify(FrameTesting.waitForFrame(item))
        }
        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        // The ring of a stop drawn and whole: inside every item on the way up
        // that clips or draws through a layer, and inside the window.
        function checkRing(stop, what) {
            const ring = findChild(stop, "focusRing")
            verify(ring && ring.visible, what + ": no focus ring")
            for (let clipper = ring.parent; clipper; clipper = clipper.parent) {
                const layered = clipper.layer.enabled
                if (!clipper.clip && !layered)
                    continue
                const box = ring.mapToItem(clipper, 0, 0, ring.width, ring.height)
                const kept = layered && clipper.layer.sourceRect.width > 0 ? clipper.layer.sourceRect
                                                                            : Qt.rect(0, 0, clipper.width, clipper.height)
                verify(box.x >= kept.x - 0.5 && box.y >= kept.y - 0.5 && box.x + box.width <= kept.x + kept.width + 0.5
                       && box.y + box.height <= kept.y + kept.height + 0.5,
                       what + ": ring " + JSON.stringify(box) + " cut by " + clipper + " "
                       + JSON.stringify(kept) + (layered ? " (layer)" : " (clip)"))
            }
            const box = ring.mapToItem(null, 0, 0, ring.width, ring.height)
            verify(box.x >= -0.5 && box.y >= -0.5 && box.x + box.width <= root.Window.width + 0.5
                   && box.y + box.height <= root.Window.height + 0.5, what + ": ring outside the window")
        }

        // A click on any field, filled or not, and Tab and Shift+Tab between
        // fields put the focus there and keep it: what is typed lands in that
        // field and the list does not move.
        function test_fieldsKeepTheFocusTheyAreGiven_data() {
            return [
                { tag: "empty", values: ["", "", ""] },
                { tag: "part", values: ["Анна", "", ""] },
                { tag: "filled", values: testCase.filled }
            ]
        }
        function test_fieldsKeepTheFocusTheyAreGiven(data) {
            const stage = makeChat()
            const view = stage.view
            const form = showForm(view, data.tag)
            stage.before.forceActiveFocus()
            keyboardNotices.target = view.composerSlot.item
            keyboardNotices.clear()
            const top = view.list.contentY
            const expected = data.values.slice()
            for (const index of [2, 0, 1]) {
                mouseClick(input(form, index))
                // The keyboard's coming is told once it settled: past that.
                if (index === 2)
                    tryVerify(() => keyboardNotices.count === 1, 5000, "the keyboard's notice")
                flush(form)
                verify(input(form, index).activeFocus, data.tag + ": a click on field " + index + " put the focus on "
                       + focused())
                keyClick(Qt.Key_End)
                typeText("xyz")
                flush(form)
                expected[index] += "xyz"
                compare(form.controller.fields.map(field => field.text), expected, data.tag + ": typed into " + index)
                compare(input(form, index).text, expected[index])
                fuzzyCompare(view.list.contentY, top, 0.5, data.tag + ": the list moved")
            }
            // Tab and Shift+Tab from field to field, each showing its ring.
            input(form, 0).forceActiveFocus(Qt.TabFocusReason)
            for (const [key, to] of [[Qt.Key_Tab, 1], [Qt.Key_Tab, 2], [Qt.Key_Backtab, 1], [Qt.Key_Backtab, 0]]) {
                keyClick(key)
                flush(form)
                verify(input(form, to).activeFocus, data.tag + ": " + (key === Qt.Key_Tab ? "Tab" : "Shift+Tab")
                       + " did not reach field " + to + ", focus on " + focused())
                checkRing(input(form, to), data.tag + " field " + to)
                fuzzyCompare(view.list.contentY, top, 0.5, data.tag + ": the list moved")
            }
            // Return moves on from a filled field and leaves the focus in the last.
            input(form, 2).forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            flush(form)
            verify(input(form, 2).activeFocus, data.tag + ": Return in the last field took the focus to " + focused())
        }

        // With every field passing, Tab goes from the last field to the send
        // button; Return there sends once. Once sent, neither Space, Return,
        // Enter nor a click sends again, and the confirmation is no Tab stop.
        function test_aSentFormTakesNoSecondSubmission_data() {
            return [
                { tag: "sent here", form: "filled" },
                { tag: "confirmed before", form: "sent" }
            ]
        }
        function test_aSentFormTakesNoSecondSubmission(data) {
            const view = makeChat().view
            const form = showForm(view, data.form)
            const button = form.sendButton
            if (data.form === "sent") {
                BubbleTesting.sendPostback("form.sent")
                tryVerify(() => form.controller.isSubmitted, 5000)
            } else {
                input(form, 2).forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Tab)
                verify(button.activeFocus, "Tab from the last field went to " + focused())
                checkRing(button, "send button")
                keyClick(Qt.Key_Return)
                tryVerify(() => form.controller.isSubmitted, 5000, "its own postback came back")
                compare(BubbleTesting.sentForms(), ["form.filled"])
            }
            const sent = BubbleTesting.sentForms().length
            // The focus on the button as it turned sent, where a user leaves it.
            if (!button.activeFocus)
                button.forceActiveFocus(Qt.TabFocusReason)
            for (const key of [Qt.Key_Space, Qt.Key_Return, Qt.Key_Enter])
                keyClick(key)
            mouseClick(button)
            form.controller.submit()
            // The sends would have been made by now: submit() sends at once.
            compare(BubbleTesting.sentForms().length, sent, "sent again")
            verify(!form.controller.canSubmit)
            // Once left, the confirmation is no Tab stop.
            keyClick(Qt.Key_Tab)
            verify(!button.activeFocus, "Tab stayed on the confirmation")
            verify(!button.activeFocusOnTab, "the confirmation is a Tab stop")
            keyClick(Qt.Key_Backtab)
            verify(!button.activeFocus, "Shift+Tab came back to the confirmation")
        }

        // Every kind of stop shows its whole ring: the stars (drawn through
        // the shimmer's layer), a field, the send button, the failed mark.
        function test_ringsAreWhole() {
            const view = makeChat().view
            const form = showForm(view, "filled")
            const stops = [["field 0", input(form, 0)], ["field 2", input(form, 2)], ["send", form.sendButton]]
            for (const [what, stop] of stops) {
                stop.forceActiveFocus(Qt.TabFocusReason)
                flush(stop)
                checkRing(stop, what)
            }
            view.list.positionViewAtEnd()
            settle(view)
            for (let star = 1; star <= 5; ++star) {
                const stop = findInRows(view, row => findChild(row, "star" + star))
                verify(stop, "no star " + star)
                stop.forceActiveFocus(Qt.TabFocusReason)
                flush(stop)
                checkRing(stop, "star " + star)
            }
            const mark = findInRows(view, row => {
                                        const button = findChild(row, "errorButton")
                                        return button && button.visible ? button : null
                                    })
            verify(mark && mark.visible, "the failed mark")
            mark.forceActiveFocus(Qt.TabFocusReason)
            flush(mark)
            checkRing(mark, "failed mark")
        }

        // The send button's caption reads at 3:1 or more while it is disabled
        // and clearly stronger once enabled, which it is as soon as the last
        // field passes, the focus still in it.
        function test_sendButtonReadsAsItsState() {
            const stage = makeChat()
            const view = stage.view
            const form = showForm(view, "part")
            const caption = findChild(form, "sendCaption")
            verify(!form.sendButton.enabled_)
            flush(form)
            const disabled = FrameTesting.textContrast(caption)
            verify(disabled >= 3, "disabled, the caption reads at " + disabled.toFixed(2))
            // Focus in a field and out again: the validation of that moment.
            mouseClick(input(form, 1))
            flush(form)
            stage.before.forceActiveFocus()
            flush(form)
            verify(form.controller.isValid === false)
            const dimmed = FrameTesting.textContrast(caption)
            verify(dimmed >= 3, "disabled and validated, the caption reads at " + dimmed.toFixed(2))
            mouseClick(input(form, 1))
            typeText("anna@example.com")
            keyClick(Qt.Key_Return)
            typeText("+79001234567")
            flush(form)
            verify(input(form, 2).activeFocus)
            verify(form.sendButton.enabled_, "enabled once every field passes")
            const enabled = FrameTesting.textContrast(caption)
            verify(enabled >= 4.5 && enabled >= disabled + 2,
                   "enabled reads at " + enabled.toFixed(2) + ", disabled at " + disabled.toFixed(2))
        }

        // The video card's player opens inside the window with the card at the
        // top and at the bottom of it, its arrow on the card; so does the card's
        // context menu opened at its far corner.
        function test_popoversStayInsideTheWindow_data() {
            return [{ tag: "top", y: 0 }, { tag: "bottom", y: -1 }]
        }
        function test_popoversStayInsideTheWindow(data) {
            AttachmentTesting.install()
            const msg = BubbleTesting.message({
                "mid": "m-video", "type": "inbound", "date": "2024-03-05T10:05:00.000Z",
                "attachment": [{ "type": "video", "url": "https://files.example/v/holiday.mp4",
                                 "filename": "holiday.mp4", "length": 1572864, "mid": "vid" }]
            })
            const row = createTemporaryObject(videoComponent, root, { "message": msg,
                                                                      "direction": ChatBubbleShape.Direction.inbound })
            tryVerify(() => row.entries.count > 0 && row.entries.itemAt(0).row !== null)
            const card = row.entries.itemAt(0).row
            waitForRendering(row)
            tryVerify(() => row.height > 0 && card.mapToItem(null, card.width, 0).x <= root.width, 5000, "laid out")
            row.y = data.y < 0 ? root.height - row.height : 0
            const inWindow = (item, what) => {
                const box = item.mapToItem(null, 0, 0, item.width, item.height)
                verify(box.x >= -0.5 && box.y >= -0.5 && box.x + box.width <= root.width + 0.5
                       && box.y + box.height <= root.height + 0.5,
                       data.tag + ": " + what + " at " + JSON.stringify(box) + " outside the window")
                return box
            }
            mouseClick(card)
            tryVerify(() => card.popover.shown, 5000)
            tryVerify(() => card.popover.popup.opacity === 1 && card.popover.popup.scale === 1, 5000)
            const popup = card.popover.popup
            const shown = inWindow(popup.background, "the popover")
            verify(shown.width >= popup.implicitWidth - 0.5 && shown.height >= popup.implicitHeight - 0.5,
                   data.tag + ": the popover cut to " + shown.width + " × " + shown.height)
            const arrow = findChild(popup.background, "popoverArrow")
            const tip = inWindow(arrow, "its arrow")
            const anchor = card.mapToItem(null, 0, 0, card.width, card.height)
            verify(tip.x + tip.width / 2 >= anchor.x && tip.x + tip.width / 2 <= anchor.x + anchor.width,
                   data.tag + ": the arrow is not over the card")
            const body = popup.background.mapToItem(null, 0, 0, popup.background.width, popup.background.height)
            verify(body.y + body.height <= anchor.y + 0.5 || body.y >= anchor.y + anchor.height - 0.5,
                   data.tag + ": the popover covers the card")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !popup.visible, 5000)

            // Opened at the card's far corner.
            if (!LogViews.contextMenusAvailable())
                return
            const menu = card.contextMenu.menu
            mouseClick(card, card.width - 2, card.height - 2, Qt.RightButton)
            tryVerify(() => menu.opened, 5000)
            // Whole: moved in, not cut down to what fits.
            const box = inWindow(menu.background, "the context menu")
            verify(box.width >= menu.implicitWidth - 0.5 && box.height >= menu.implicitHeight - 0.5,
                   data.tag + ": the context menu cut to " + box.width + " × " + box.height)
            menu.close()
            tryVerify(() => !menu.visible, 5000)
        }
    }
}
