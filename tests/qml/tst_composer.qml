import QtQuick
import QtQuick.Window
import QtTest
import MivoraChat
import MivoraTesting

Item {
    id: root
    width: 390
    height: 300

    ScreenshotStage {
        id: stage
        anchors.fill: parent
    }

    // A composer whose sends are recorded; `hold` keeps each send's promise
    // open until release(); `failWith` "reject" or "throw" fails each send.
    Component {
        id: composerComponent
        Item {
            id: holder
            property alias composer: composer
            property var sends: []
            property bool hold: false
            property string failWith: ""
            property var pending: null
            property int scrolls: 0
            anchors.fill: parent

            function release() {
                const resolve = holder.pending
                holder.pending = null
                resolve()
            }

            // Something without text input to take the focus.
            Rectangle {
                objectName: "elsewhere"
                width: parent.width
                height: 80
                color: "transparent"
                activeFocusOnTab: true
            }

            ChatInputField {
                id: composer
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                send: function (message) {
                    holder.sends = holder.sends.concat([message])
                    if (holder.failWith === "throw")
                        throw new Error("offline")
                    if (holder.failWith === "reject")
                        return Promise.reject(new Error("offline"))
                    if (!holder.hold)
                        return undefined
                    return new Promise(resolve => holder.pending = resolve)
                }
                onScrollRequested: holder.scrolls += 1
            }
        }
    }

    // A page in a window of its own whose composer the keyboard must not cover.
    Component {
        id: windowComponent
        Window {
            id: window
            property alias page: page
            property alias composer: composer
            property alias panel: panel
            property alias inset: keyboard
            width: 390
            height: 700
            visible: true

            // Stands in for the input method.
            QtObject {
                id: panel
                property rect keyboardRectangle: Qt.rect(0, 0, 0, 0)
                property bool visible: false
            }

            Item {
                id: page
                anchors.fill: parent

                KeyboardInset {
                    id: keyboard
                    item: page
                    source: panel
                }

                ChatInputField {
                    id: composer
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: keyboard.inset
                }
            }
        }
    }

    TestCase {
        id: testCase
        name: "Composer"
        when: windowShown

        function init() {
            ThemeTesting.installDefaultTheme()
        }

        function make() {
            const holder = createTemporaryObject(composerComponent, stage)
            waitForRendering(holder)
            return holder
        }

        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        // The send button shown and in its place, whole.
        function waitForSendButton(composer) {
            tryVerify(() => composer.sendButton.opacity === 1 && composer.sendButton.scale === 1
                      && composer.sendButton.slide === 0, 5000, "the send button in its place")
        }

        function focusField(holder) {
            mouseClick(holder.composer.field)
            tryVerify(() => holder.composer.field.activeFocus)
        }

        function test_sendButtonStates_data() {
            return [
                { tag: "focused with text", focused: true, text: "Привет", shown: true },
                { tag: "focused, whitespace only", focused: true, text: "  \n ", shown: false },
                { tag: "focused, empty", focused: true, text: "", shown: false },
                { tag: "unfocused with text", focused: false, text: "Привет", shown: false }
            ]
        }

        function test_sendButtonStates(data) {
            const holder = make()
            const composer = holder.composer
            if (data.focused)
                composer.field.forceActiveFocus()
            composer.field.text = data.text
            compare(composer.showsSendButton, data.shown)
            tryCompare(composer.sendButton, "visible", data.shown, 5000)
            if (data.shown) {
                waitForSendButton(composer)
                verify(composer.sendButton.enabled)
            }
        }

        // The send button comes in from the trailing edge, by its own width,
        // growing and drawn whole; it goes where it stands, fading as it shrinks.
        function test_sendButtonComesInFromTheTrailingEdgeAndFadesOut() {
            const holder = make()
            const composer = holder.composer
            const button = composer.sendButton
            // Where its centre is drawn, from the composer's trailing edge.
            const fromEdge = () => composer.width - button.mapToItem(composer, button.width / 2, 0).x
            const samples = []
            const sample = () => samples.push({ "fromEdge": fromEdge(), "scale": button.scale,
                                                "opacity": button.opacity })
            button.scaleChanged.connect(sample)
            button.opacityChanged.connect(sample)
            try {
                composer.field.forceActiveFocus()
                composer.field.text = "Привет"
                verify(composer.showsSendButton)
                const inPlace = 10 + button.width / 2
                verify(button.width > 0)
                fuzzyCompare(fromEdge(), inPlace - button.width, 0.5, "starts its own width past its place")
                compare(button.scale, 0, "starts from nothing")
                compare(button.opacity, 1, "drawn whole")
                tryVerify(() => button.scale === 1 && Math.abs(fromEdge() - inPlace) < 0.01, 5000, "in its place")
                verify(samples.every(entry => entry.opacity === 1), "no fade on the way in")
                // (The spring overshoots its place a little.)
                verify(samples.every(entry => entry.fromEdge < inPlace + 0.1 * button.width),
                       "from the trailing side")
                samples.length = 0

                composer.field.text = ""
                verify(!composer.showsSendButton)
                tryVerify(() => button.scale === 0 && !button.visible, 5000, "gone")
                compare(button.opacity, 0)
                verify(samples.length > 0 && samples.every(entry => Math.abs(entry.fromEdge - inPlace) < 0.01),
                       "goes where it stands")
                // (Past nothing the spring swings back by a few thousandths.)
                verify(samples.every((entry, i) => i === 0 || entry.opacity <= samples[i - 1].opacity + 0.01),
                       "fading: " + samples.map(entry => entry.opacity.toFixed(3)))
            } finally {
                button.scaleChanged.disconnect(sample)
                button.opacityChanged.disconnect(sample)
            }
        }

        // The field's rim: a fine outline of 0.5 at 0.16 over a soft inner edge
        // (an outline of 0.5 at 0.44 blurred by 3.33), which darkens the fill a
        // few pixels in from the edge, less the deeper.
        function test_fieldRim() {
            const holder = make()
            const composer = holder.composer
            const box = findChild(composer, "fieldBox")
            const outline = findChild(box, "fineOutline")
            compare(outline.border.width, 0.5)
            fuzzyCompare(outline.border.color.a, 0.16, 0.005)
            // Out here: no text, no clear button.
            const x = box.width - 40
            const shot = grabImage(composer)
            const darkness = y => {
                const at = box.mapToItem(composer, x, y)
                const pixel = shot.pixel(Math.floor(at.x), Math.floor(at.y))
                return 3 - pixel.r - pixel.g - pixel.b
            }
            const inside = darkness(box.height / 2)
            const edge = [1, 2, 3].map(y => darkness(y) - inside)
            verify(edge.every(value => value >= 4 / 255), "the soft edge inside the rim: " + edge)
            verify(edge[0] >= edge[2], "fading inwards: " + edge)
            // The blur's profile, 1 px rings: 0.5 × 0.44 spread as a Gaussian of
            // deviation 3.33, out to three deviations.
            const rings = composer.softEdgeRings
            compare(rings.length, 10)
            fuzzyCompare(rings[0], 0.0261, 0.0005)
            fuzzyCompare(rings[3], 0.0152, 0.0005)
        }

        function test_aClickOnSendSendsAndKeepsTheFocus() {
            const holder = make()
            const composer = holder.composer
            focusField(holder)
            typeText("hi there")
            waitForSendButton(composer)
            const mid = composer.controller.mid
            mouseClick(composer.sendButton)
            compare(holder.sends.length, 1)
            compare(holder.sends[0].text, "hi there")
            compare(holder.sends[0].mid, mid)
            compare(holder.sends[0].type, "inbound")
            compare(holder.sends[0].status, "sending")
            compare(composer.field.text, "")
            verify(composer.field.activeFocus)
            tryCompare(composer.sendButton, "visible", false, 5000)
        }

        function test_returnAddsALineCtrlReturnSends() {
            const holder = make()
            const composer = holder.composer
            focusField(holder)
            typeText("one")
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            typeText("two")
            compare(holder.sends.length, 0)
            compare(composer.field.text, "one\n\ntwo")
            // Sent when let go (a press held past the keyboard's repeat delay, as
            // on a loaded machine, a moment later).
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            tryVerify(() => holder.sends.length === 1)
            compare(holder.sends[0].text, "one\n\ntwo")
            compare(composer.field.text, "")
            // Nothing to send: Ctrl+Return adds nothing either.
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            compare(holder.sends.length, 1)
            compare(composer.field.text, "")
        }

        // Tab and Shift+Tab move the focus on from the field, as from any
        // other control; they type nothing.
        function test_tabMovesTheFocusOn() {
            const holder = make()
            const composer = holder.composer
            focusField(holder)
            typeText("a")
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(composer.attachButton.activeFocus, "Shift+Tab did not reach the attach button")
            keyClick(Qt.Key_Tab)
            verify(composer.field.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(!composer.field.activeFocus, "Tab stayed in the field")
            compare(composer.field.text, "a")
        }

        function test_textTypedDuringASendIsClearedWithIt() {
            const holder = make()
            const composer = holder.composer
            holder.hold = true
            focusField(holder)
            typeText("first")
            waitForSendButton(composer)
            mouseClick(composer.sendButton)
            compare(holder.sends.length, 1)
            verify(composer.sendButton.isRunning)
            verify(composer.controller.isSending)
            // Typed meanwhile; a second press or Ctrl+Return sends nothing.
            typeText(" more")
            compare(composer.field.text, "first more")
            mouseClick(composer.sendButton)
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            compare(holder.sends.length, 1)
            // A collection while the send runs loses nothing.
            gc()
            wait(0)
            holder.release()
            tryCompare(composer.field, "text", "", 5000)
            tryVerify(() => !composer.sendButton.isRunning, 5000)
            verify(!composer.controller.isSending)
        }

        // A send that fails (its promise rejects, or the closure throws) keeps
        // what was typed, from the button and from Ctrl+Return alike, and the
        // composer is ready to send it again; the next send that succeeds
        // clears it.
        function test_aFailedSendKeepsTheText_data() {
            return [
                { tag: "rejected, the button", fail: "reject", via: "button" },
                { tag: "rejected, Ctrl+Return", fail: "reject", via: "key" },
                { tag: "thrown, the button", fail: "throw", via: "button" },
                { tag: "thrown, Ctrl+Return", fail: "throw", via: "key" },
            ]
        }
        function test_aFailedSendKeepsTheText(data) {
            const holder = make()
            const composer = holder.composer
            holder.failWith = data.fail
            focusField(holder)
            typeText("keep me")
            waitForSendButton(composer)
            const send = () => {
                if (data.via === "button")
                    mouseClick(composer.sendButton)
                else
                    keyClick(Qt.Key_Return, Qt.ControlModifier)
            }
            send()
            tryVerify(() => holder.sends.length === 1)
            compare(holder.sends[0].text, "keep me")
            // Settled (a promise's answer comes a turn later): what was typed is still there.
            tryVerify(() => !composer.controller.isSending && !composer.sendButton.isRunning, 5000)
            compare(composer.field.text, "keep me")
            verify(composer.field.activeFocus)
            verify(composer.showsSendButton)
            holder.failWith = ""
            send()
            compare(holder.sends.length, 2)
            compare(holder.sends[1].text, "keep me")
            tryCompare(composer.field, "text", "", 5000)
        }

        // Ctrl+Return held sends once, when it is let go, whatever the
        // keyboard's auto-repeat sends meanwhile (a release and a press, as
        // an X server sends them: marked as repeats, or unmarked with one
        // time where a busy application reads them apart), also once Ctrl is
        // let go first; the field gets no new line from it. Held, the send
        // button is drawn pressed.
        function test_heldCtrlReturnSendsOnceOnRelease_data() {
            return [
                { tag: "Return", key: Qt.Key_Return, ctrlFirst: false, marked: true },
                { tag: "Enter", key: Qt.Key_Enter, ctrlFirst: false, marked: true },
                { tag: "Return, Ctrl let go first", key: Qt.Key_Return, ctrlFirst: true, marked: true },
                { tag: "Return, unmarked repeats", key: Qt.Key_Return, ctrlFirst: false, marked: false },
                { tag: "Return, unmarked repeats, Ctrl let go first", key: Qt.Key_Return, ctrlFirst: true, marked: false },
            ]
        }
        function test_heldCtrlReturnSendsOnceOnRelease(data) {
            const holder = make()
            const composer = holder.composer
            focusField(holder)
            typeText("once")
            waitForSendButton(composer)
            const field = composer.field
            // After the keyboard's delay, every 40 ms.
            let stamp = 1000000
            verify(KeyTesting.send(field, data.key, true, false, Qt.ControlModifier, stamp))
            stamp += 500
            for (let i = 0; i < 6; ++i, stamp += 40) {
                const modifiers = i < 3 || !data.ctrlFirst ? Qt.ControlModifier : 0
                KeyTesting.send(field, data.key, false, data.marked, modifiers, stamp)
                KeyTesting.send(field, data.key, true, data.marked, modifiers, stamp)
            }
            compare(holder.sends.length, 0, "sent before the key was let go")
            compare(field.text, "once", "the key typed into the field")
            const label = composer.sendButton.label
            verify(label.opacity < 1, "the send button is not drawn pressed")
            KeyTesting.send(field, data.key, false, false, data.ctrlFirst ? 0 : Qt.ControlModifier, stamp)
            tryVerify(() => holder.sends.length === 1)
            compare(holder.sends[0].text, "once")
            tryCompare(field, "text", "", 5000)
            compare(label.opacity, 1)
            // Return alone still adds a line.
            typeText("a")
            verify(KeyTesting.send(field, Qt.Key_Return, true, false))
            KeyTesting.send(field, Qt.Key_Return, false, false)
            compare(field.text, "a\n")
            compare(holder.sends.length, 1)
        }

        function test_attachButtonTogglesTheMenuFlag() {
            const holder = make()
            const composer = holder.composer
            focusField(holder)
            mouseClick(composer.attachButton)
            verify(composer.showActionSheet)
            // The field keeps the focus.
            verify(composer.field.activeFocus)
            mouseClick(composer.attachButton)
            verify(!composer.showActionSheet)
        }

        function test_growsToSixLinesThenScrolls() {
            const holder = make()
            const composer = holder.composer
            composer.field.text = "one"
            const oneLine = composer.height
            composer.field.text = "1\n2\n3"
            verify(composer.height > oneLine)
            composer.field.text = "1\n2\n3\n4\n5\n6"
            const sixLines = composer.height
            composer.field.text = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10"
            compare(composer.height, sixLines)
            // The cursor's line stays in view.
            composer.field.forceActiveFocus()
            composer.field.cursorPosition = composer.field.length
            const flick = composer.field.parent.parent
            tryVerify(() => flick.contentY > 0, 5000)
        }

        // A focused text input counts as a shown keyboard here: focusing the
        // field forwards a typing notice after 0.1 s, leaving it the end.
        function test_focusGivesTypingNotices() {
            const holder = make()
            const composer = holder.composer
            const first = composer.controller.mid
            focusField(holder)
            tryCompare(holder, "scrolls", 1, 5000)
            verify(composer.controller.mid !== first)
            const second = composer.controller.mid
            findChild(holder, "elsewhere").forceActiveFocus()
            tryCompare(holder, "scrolls", 2, 5000)
            verify(composer.controller.mid !== second)
        }

        function test_keyboardInset_data() {
            return [
                { tag: "300-px panel", rect: Qt.rect(0, 400, 390, 300), visible: true, windowHeight: 700, inset: 300 },
                { tag: "hidden", rect: Qt.rect(0, 400, 390, 300), visible: false, windowHeight: 700, inset: 0 },
                { tag: "window shrunk to 400", rect: Qt.rect(0, 400, 390, 300), visible: true, windowHeight: 400, inset: 0 },
                { tag: "panel over the shrunk window", rect: Qt.rect(0, 250, 390, 300), visible: true, windowHeight: 400, inset: 150 },
                { tag: "panel beside the page", rect: Qt.rect(400, 400, 300, 300), visible: true, windowHeight: 700, inset: 0 },
                { tag: "panel below the page", rect: Qt.rect(0, 700, 390, 300), visible: true, windowHeight: 700, inset: 0 },
                { tag: "no panel", rect: Qt.rect(0, 0, 0, 0), visible: true, windowHeight: 700, inset: 0 }
            ]
        }

        function test_keyboardInset(data) {
            const window = createTemporaryObject(windowComponent, root)
            tryCompare(window, "visible", true)
            window.height = data.windowHeight
            tryCompare(window.page, "height", data.windowHeight, 5000)
            window.panel.keyboardRectangle = data.rect
            window.panel.visible = data.visible
            compare(window.inset.inset, data.inset)
            const bottom = window.composer.mapToItem(null, 0, window.composer.height).y
            compare(bottom, data.windowHeight - data.inset)
            // Hidden again: the composer is back at the bottom.
            window.panel.visible = false
            compare(window.composer.mapToItem(null, 0, window.composer.height).y, data.windowHeight)
        }

        function test_screenshots() {
            const holder = make()
            const composer = holder.composer
            composer.field.forceActiveFocus()
            composer.field.text = "Здравствуйте! 👋\nПодскажите, пожалуйста, где мой заказ?\nНомер 4815-1623, оплачен вчера."
            waitForSendButton(composer)
            stage.capture(testCase, "composer-multiline")
            ThemeTesting.installHostTheme()
            waitForRendering(stage)
            stage.capture(testCase, "composer-multiline-host-theme")
        }
    }
}
