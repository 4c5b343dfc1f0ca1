import QtQuick
import QtTest
import MivoraChat
import MivoraTesting

Item {
    id: root
    width: 1300
    height: 1200

    // A chat state as the typing row sees it.
    Component {
        id: chatStateComponent
        QtObject {
            property var typingEvent: ({})
            property int clears: 0
            function clearTypingEvent() {
                clears += 1
                typingEvent = {}
            }
        }
    }

    Component {
        id: typingComponent
        TypingRaw { width: 390 }
    }

    Component {
        id: eventComponent
        EventBubble { width: 390 }
    }

    Component {
        id: formComponent
        FormBubble { width: 390 }
    }

    Component {
        id: storeComponent
        BubbleStateStore {}
    }

    Component {
        id: skeletonComponent
        Item {
            property int changes: 0
            readonly property alias skeleton: skeleton
            width: 390
            height: skeleton.implicitHeight
            PlaceholderView {
                id: skeleton
                // A parent's change does not reach it.
                width: parent.width + 0 * parent.changes
            }
        }
    }

    Component {
        id: galleryComponent
        ScreenshotStage {
            width: gallery.implicitWidth
            height: gallery.implicitHeight
            readonly property alias gallery: gallery
            ChatRowGallery {
                id: gallery
                width: parent.width
                height: parent.height
            }
        }
    }

    TestCase {
        id: testCase
        name: "ChatRows"
        when: windowShown

        readonly property var fixture: BubbleTesting.rowFixture()

        function cleanup() {
            ThemeTesting.installDefaultTheme()
            BubbleTesting.stopRecordingUrls()
            BubbleTesting.setMessengerDeepLink("")
        }

        function eventMessage(type) {
            for (let i = 0; i < fixture.events.length; ++i) {
                const message = fixture.events[i]
                if (message.mid === "ev-" + type)
                    return message
            }
            fail("no event " + type)
        }

        function typingRow(event) {
            const chat = createTemporaryObject(chatStateComponent, root, { typingEvent: event })
            const row = createTemporaryObject(typingComponent, root, { chatModel: chat })
            return { chat: chat, row: row }
        }

        // The timeout outlasts a first frame that loads the fonts (a process's
        // first text, in app folders without a font cache, takes a second).
        function test_typingShowsCentredAndClearsItself() {
            const made = typingRow({ originator: "Anna", timeout: 3000 })
            tryVerify(() => made.row.indicator !== null)
            waitForRendering(made.row)
            const indicator = made.row.indicator
            compare(indicator.label.text.indexOf("Anna"), 0)
            const centre = indicator.mapToItem(made.row, indicator.width / 2, 0).x
            fuzzyCompare(centre, made.row.width / 2, 1)
            tryVerify(() => made.row.indicator === null, 10000, "gone after its timeout")
            compare(made.chat.clears, 1)
        }

        function test_typingLeavesWithASpringWhenItsTimeoutClearsIt() {
            const made = typingRow({ originator: "Anna", timeout: 300 })
            tryVerify(() => made.row.indicator !== null)
            waitForRendering(made.row)
            const full = made.row.implicitHeight
            verify(full > 0)
            const heights = []
            const opacities = []
            const slot = made.row.indicator.parent
            made.row.implicitHeightChanged.connect(() => heights.push(made.row.implicitHeight))
            // (Once the row has gone its slot is reset, unseen.)
            slot.opacityChanged.connect(() => {
                if (made.row.indicator !== null)
                    opacities.push(slot.opacity)
            })
            tryVerify(() => made.chat.clears === 1, 5000, "cleared by its timer")
            verify(made.row.indicator !== null, "still there as it leaves")
            compare(made.row.indicator.label.text.indexOf("Anna"), 0)
            const started = Date.now()
            tryVerify(() => made.row.indicator === null, 5000, "gone at the spring's end")
            compare(made.row.implicitHeight, 0)
            // Through several heights and opacities on the way, never back (past
            // nothing the spring swings back by a fraction of a pixel): a slow
            // frame may step over any given band.
            const between = heights.filter(h => h > 0.5 && h < full - 0.5)
            verify(between.length >= 3, "the row closes over frames: " + heights)
            verify(heights.every((h, i) => i === 0 || h <= heights[i - 1] + 0.5), "never grows back: " + heights)
            verify(opacities.some(o => o > 0.01 && o < 0.99), "the capsule fades: " + opacities)
            verify(opacities.every((o, i) => i === 0 || o <= opacities[i - 1] + 0.01), "never comes back: " + opacities)
            verify(Date.now() - started >= 300, "a spring of response 0.5 s")
        }

        function test_typingComingBackWhileLeavingStays() {
            const made = typingRow({ originator: "Anna", timeout: 200 })
            tryVerify(() => made.chat.clears === 1, 5000)
            verify(made.row.leaving)
            made.chat.typingEvent = { originator: "Борис", timeout: 60000 }
            verify(!made.row.leaving)
            compare(made.row.presence, 1)
            compare(made.row.indicator.label.text.indexOf("Борис"), 0)
            compare(made.row.indicator.parent.opacity, 1)
        }

        function test_typingWithoutOriginatorShowsNothing() {
            const made = typingRow({ originator: null, timeout: 10 })
            wait(0)
            compare(made.row.indicator, null)
            compare(made.row.height, 0)
            made.chat.typingEvent = { originator: "Борис", timeout: 60000 }
            verify(made.row.indicator !== null)
            compare(made.chat.clears, 0)
        }

        function test_typingCapsuleKeepsItsWidthAsDotsCome() {
            const made = typingRow({ originator: "Александра Константиновна", timeout: 60000 })
            tryVerify(() => made.row.indicator !== null)
            const indicator = made.row.indicator
            tryVerify(() => indicator.controller.dotsCount === 0, 5000)
            const atZero = indicator.capsule.width
            tryVerify(() => indicator.controller.dotsCount === 3, 5000)
            compare(indicator.capsule.width, atZero)
            compare(findChild(indicator, "typingDot1").opacity > 0, true)
            // Dots and label in the inverted text colour.
            const inverted = indicator.controller.inverted(ChatThemeProvider.theme.messageColors.outboundText)
            compare(indicator.label.color, inverted)
        }

        // A name too long for the row is shortened in the middle and the dots
        // follow the text drawn, not the room it was given.
        function test_aLongNameKeepsTheDotsNextToIt() {
            const made = typingRow({ originator: "Александра Константиновна Милославская-Верещагина", timeout: 60000 })
            tryVerify(() => made.row.indicator !== null)
            const indicator = made.row.indicator
            waitForRendering(made.row)
            verify(indicator.width <= made.row.width, "within the row")
            verify(indicator.label.text.indexOf("\u2026") > 0, "shortened: " + indicator.label.text)
            const dot = findChild(indicator, "typingDot1")
            const textEnd = indicator.label.mapToItem(indicator, indicator.label.contentWidth, 0).x
            const dotStart = dot.mapToItem(indicator, 0, 0).x
            verify(Math.abs(dotStart - textEnd) <= 1, "the dots right after the text: " + (dotStart - textEnd))
        }

        function test_eventRowsByKind_data() {
            return [
                { tag: "joined", type: "joined", content: "status", monospaced: false },
                { tag: "left", type: "left", content: "status", monospaced: false },
                { tag: "ended", type: "ended", content: "status", monospaced: true },
                { tag: "analytics", type: "ga", content: "status", monospaced: true },
                { tag: "typing", type: "typing", content: "none" },
                { tag: "open-linker", type: "linker", content: "button" },
            ]
        }

        function test_eventRowsByKind(data) {
            const row = createTemporaryObject(eventComponent, root, { message: eventMessage(data.type) })
            waitForRendering(row)
            if (data.content === "none") {
                compare(row.content, null)
                compare(row.height, 0)
                return
            }
            if (data.content === "button") {
                const button = findChild(row, "openLinkerButton")
                verify(button !== null)
                verify(findChild(row, "statusText") === null)
                // Centred in the row.
                verify(button.width < row.width - 12)
                fuzzyCompare(button.mapToItem(row, 0, 0).x + button.width / 2, row.width / 2, 0.5)
                return
            }
            const text = findChild(row, "statusText")
            compare(text.textFormat, Text.PlainText)
            compare(text.text, row.model.text)
            compare(text.font.family === Fonts.system(Fonts.TextStyle.footnote, Fonts.Design.monospaced,
                                                      Fonts.Weight.medium).family, data.monospaced)
            const capsule = findChild(row, "statusCapsule")
            fuzzyCompare(capsule.x + capsule.width / 2, row.width / 2, 1)
            // The text casts its faint shadow: the secondary colour at 0.3, under its letters.
            const shadow = findChild(text, "textShadow")
            verify(shadow !== null, "a shadow")
            compare(shadow.text, text.text)
            compare(shadow.font, text.font)
            compare(Qt.point(shadow.x, shadow.y), Qt.point(0, 0))
            compare(shadow.z, -1)
            const secondary = SystemPalette_.secondary(row.Environment.colorScheme)
            for (const channel of ["r", "g", "b"])
                fuzzyCompare(shadow.color[channel], secondary[channel], 0.005)
            fuzzyCompare(shadow.color.a, secondary.a * 0.3, 0.005)
        }

        function test_statusRowMaterialFollowsTheScheme() {
            const row = createTemporaryObject(eventComponent, root, { message: eventMessage("read") })
            const status = row.content
            row.Environment.colorScheme = Ui.ColorScheme.dark
            compare(status.blurStyle, 15)
            row.Environment.colorScheme = Ui.ColorScheme.light
            compare(status.blurStyle, 20)
        }

        function test_openLinkerTapOpensTheLink() {
            BubbleTesting.recordUrls()
            BubbleTesting.setMessengerDeepLink("https://t.example/support_bot?start=abc")
            const row = createTemporaryObject(eventComponent, root, { message: eventMessage("linker") })
            waitForRendering(row)
            const button = findChild(row, "openLinkerButton")
            compare(button.label.text, "Продолжить в мессенджере")
            mouseClick(button)
            tryCompare(BubbleTesting, "opened", ["https://t.example/support_bot?start=abc"])
        }

        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function formMessage(index) {
            return BubbleTesting.rowFixture().forms[index]
        }

        function input(form, index) {
            return findChild(form.fieldRows.itemAt(index), "formInput")
        }

        function test_formFillsMasksAndSends() {
            const store = createTemporaryObject(storeComponent, root)
            const form = createTemporaryObject(formComponent, root, { message: formMessage(0), stateStore: store })
            waitForRendering(form)
            compare(form.fieldRows.count, 3)
            compare(form.header.text, "ПРЕДСТАВЬТЕСЬ, ПОЖАЛУЙСТА")
            compare(findChild(form, "formComment").text, "Мы не передаём ваши данные третьим лицам")
            compare(findChild(form, "sendCaption").text, "Отправить")
            verify(!form.controller.canSubmit)
            // A tap on a field puts the focus there, empty fields before it or not.
            mouseClick(input(form, 2))
            tryVerify(() => input(form, 2).activeFocus)
            mouseClick(input(form, 0))
            tryVerify(() => input(form, 0).activeFocus)
            keyClick(Qt.Key_A); keyClick(Qt.Key_N); keyClick(Qt.Key_N)
            keyClick(Qt.Key_Return)
            tryVerify(() => input(form, 1).activeFocus)
            keyClick(Qt.Key_B); keyClick(Qt.Key_C); keyClick(Qt.Key_D)
            keyClick(Qt.Key_Return)
            tryVerify(() => input(form, 2).activeFocus)
            typeText("+79001234567")
            compare(form.controller.fields[2].text, "+79001234567")
            verify(form.controller.canSubmit)
            // The clear button empties the held value.
            const clear = findChild(form.fieldRows.itemAt(1), "clearButton")
            mouseClick(clear)
            compare(form.controller.fields[1].text, "")
            verify(!form.controller.canSubmit)
            mouseClick(input(form, 1))
            tryVerify(() => input(form, 1).activeFocus)
            keyClick(Qt.Key_X); keyClick(Qt.Key_Y); keyClick(Qt.Key_Z)
            mouseClick(form.sendButton)
            tryVerify(() => form.controller.isSubmitted, 10000, "its own postback came back")
            tryVerify(() => findChild(form, "confirmation").opacity === 1, 5000)
            verify(!input(form, 0).enabled)
            verify(!form.fieldRows.itemAt(0).clearButton.visible)
        }

        // A line parts every field from the next, and closes the last; the
        // placeholders read at 4.5:1 or more on their fields, with the
        // library's theme and a host's.
        function test_formFieldsArePartedAndTheirPlaceholdersRead_data() {
            return [{ tag: "library theme", host: false }, { tag: "host theme", host: true }]
        }
        function test_formFieldsArePartedAndTheirPlaceholdersRead(data) {
            if (data.host)
                ThemeTesting.installHostTheme()
            const form = createTemporaryObject(formComponent, root, { message: formMessage(0),
                                                                      stateStore: createTemporaryObject(storeComponent, root) })
            verify(FrameTesting.waitForFrame(form))
            compare(form.fieldRows.count, 3)
            const shot = grabImage(form)
            const differs = (x, y, fill) => {
                const p = shot.pixel(x, y)
                return Math.abs(p.r - fill.r) + Math.abs(p.g - fill.g) + Math.abs(p.b - fill.b) > 0.08
            }
            for (let i = 0; i < 3; ++i) {
                const field = input(form, i)
                const line = findChild(form.fieldRows.itemAt(i), "divider")
                const box = line.mapToItem(form, 0, 0, line.width, line.height)
                const below = field.mapToItem(form, 0, field.height).y
                verify(Math.abs(box.y - below) < 0.01, "field " + i + ": the line is not under it")
                // Drawn in the pixel rows it spans, off the field's fill above it.
                const x = Math.floor(box.x + box.width / 2)
                const fill = shot.pixel(x, Math.floor(box.y) - 4)
                let drawn = false
                for (let y = Math.floor(box.y); y < Math.ceil(box.y + box.height); ++y)
                    drawn = drawn || differs(x, y, fill)
                verify(drawn, "no line under field " + i + " at " + box.y + "…" + (box.y + box.height))
                let placeholder = null
                for (let k = 0; k < field.children.length; ++k)
                    if (field.children[k].text === field.placeholderText)
                        placeholder = field.children[k]
                verify(placeholder && placeholder.visible, "field " + i + ": no placeholder shown")
                const contrast = FrameTesting.textContrast(placeholder)
                verify(contrast >= 4.5, "placeholder " + i + " \"" + field.placeholderText + "\" reads at "
                       + contrast.toFixed(2))
            }
        }

        // The sent state's row (its icon first) stays inside its button all the way
        // through its springy entrance, on a phone-wide form and a narrow one.
        function test_confirmationStaysInsideItsButton_data() {
            return [{ tag: "phone-wide", width: 390 }, { tag: "narrow", width: 300 }]
        }

        function test_confirmationStaysInsideItsButton(data) {
            const form = createTemporaryObject(formComponent, root, { message: formMessage(2), width: data.width,
                                                                      stateStore: createTemporaryObject(storeComponent, root) })
            waitForRendering(form)
            const button = form.sendButton
            const row = findChild(form, "confirmation")
            let leftmost = Infinity
            let rightmost = -Infinity
            const track = () => {
                // The row's box as drawn (scaled about its centre), in the button.
                const topLeft = row.mapToItem(button, 0, 0)
                const bottomRight = row.mapToItem(button, row.width, row.height)
                leftmost = Math.min(leftmost, topLeft.x)
                rightmost = Math.max(rightmost, bottomRight.x)
            }
            row.scaleChanged.connect(track)
            BubbleTesting.sendPostback("gallery.form.sent")
            tryVerify(() => form.controller.isSubmitted, 5000)
            tryVerify(() => row.scale === 1 && row.opacity === 1, 5000)
            row.scaleChanged.disconnect(track)
            track()
            verify(leftmost >= 0, "the icon cut off at the leading edge: row from " + leftmost)
            verify(rightmost <= button.width, "cut off at the trailing edge: row to " + rightmost)
        }

        // The send caption casts a fine black shadow (0.33, radius 0.3, offset 0.1).
        function test_sendCaptionCastsItsShadow() {
            const form = createTemporaryObject(formComponent, root, { message: formMessage(0) })
            const caption = findChild(form, "sendCaption")
            verify(caption.layer.enabled, "drawn with its shadow")
            const style = caption.shadowStyle
            verify(style !== undefined, "a shadow style")
            compare([style.color.r, style.color.g, style.color.b], [0, 0, 0])
            fuzzyCompare(style.color.a, 0.33, 0.005)
            compare([style.radius, style.x, style.y], [0.3, 0.1, 0.1])
        }

        // Dimmed while a field fails, before any focus left the fields; no
        // longer as soon as the last one passes.
        function test_invalidFormDimsItsButton() {
            const form = createTemporaryObject(formComponent, root, { message: formMessage(1) })
            waitForRendering(form)
            compare(findChild(form, "sendCaption").text, "Отправить заявку")
            verify(!form.controller.canSubmit)
            const caption = findChild(form, "sendCaption")
            verify(form.sendButton.disabledLook)
            compare(caption.color, ChatThemeProvider.theme.messageColors.captionText)
            mouseClick(input(form, 1))
            keyClick(Qt.Key_End)
            for (let i = 0; i < 4; ++i)
                keyClick(Qt.Key_Backspace)
            typeText("+79001234567")
            verify(input(form, 1).activeFocus)
            verify(form.controller.canSubmit)
            verify(!form.sendButton.disabledLook)
            compare(caption.color, ChatThemeProvider.theme.messageColors.inboundText)
        }

        function test_sentFormStaysSentWhenMadeAgain() {
            const store = createTemporaryObject(storeComponent, root)
            const message = formMessage(2)
            let form = formComponent.createObject(root, { message: message, stateStore: store })
            BubbleTesting.sendPostback("gallery.form.sent")
            tryVerify(() => form.controller.isSubmitted, 5000)
            form.destroy()
            wait(0)
            form = createTemporaryObject(formComponent, root, { message: message, stateStore: store })
            verify(form.controller.isSubmitted)
            compare(form.controller.fields[0].text, "Анна")
            const fresh = createTemporaryObject(formComponent, root,
                                                { message: message, stateStore: createTemporaryObject(storeComponent, root) })
            verify(!fresh.controller.isSubmitted, "a new chat screen starts unsent")
        }

        function test_namelessFieldTakesFocus() {
            const form = createTemporaryObject(formComponent, root, { message: formMessage(3) })
            waitForRendering(form)
            verify(!form.sendButton.visible)
            mouseClick(input(form, 0))
            tryVerify(() => input(form, 0).activeFocus)
            keyClick(Qt.Key_A)
            compare(form.controller.fields[0].text, "a")
            keyClick(Qt.Key_Return)
            tryVerify(() => input(form, 1).activeFocus)
        }

        function test_skeletonRows() {
            const holder = createTemporaryObject(skeletonComponent, root)
            waitForRendering(holder)
            const bubbles = holder.skeleton.bubbles
            compare(bubbles.count, 17)
            const items = []
            for (let i = 0; i < bubbles.count; ++i) {
                const bubble = bubbles.itemAt(i)
                compare(bubble.message.mid, "mock" + (i + 1))
                verify(bubble.Environment.redacted)
                items.push(bubble)
            }
            for (let n = 0; n < 100; ++n)
                holder.changes += 1
            for (let i = 0; i < bubbles.count; ++i)
                verify(bubbles.itemAt(i) === items[i], "not rebuilt")
            const second = createTemporaryObject(skeletonComponent, root)
            for (let i = 0; i < 17; ++i) {
                compare(second.skeleton.bubbles.itemAt(i).textRow.text, bubbles.itemAt(i).textRow.text)
                compare(second.skeleton.bubbles.itemAt(i).direction, bubbles.itemAt(i).direction)
            }
        }

        // Every text drawn on a material reads at 4.5:1 or more against the
        // material under it, measured on the drawn pixels (FrameTesting.textContrast).
        // In both schemes, with the built-in theme (a host's
        // own text colours are its to choose).
        function test_textsOnMaterialsRead_data() {
            return [{ tag: "light", scheme: Ui.ColorScheme.light }, { tag: "dark", scheme: Ui.ColorScheme.dark }]
        }
        function test_textsOnMaterialsRead(data) {
            const stage = createTemporaryObject(galleryComponent, root)
            stage.gallery.Environment.colorScheme = data.scheme
            stage.gallery.prepare()
            tryVerify(() => stage.gallery.formRows.itemAt(2).controller.isSubmitted, 5000)
            tryVerify(() => findChild(stage.gallery.formRows.itemAt(2), "confirmation").opacity === 1, 5000)
            const texts = []
            // Texts shown whole: not in a dimmed form, nor fading; not the
            // typing row of a short timeout, which leaves on its own.
            const brief = stage.gallery.typingRows.itemAt(1)
            const collect = (item, faded) => {
                if (item === brief)
                    return
                const names = ["typingLabel", "statusText", "buttonLabel", "formHeader", "formComment",
                               "sendCaption", "confirmationText"]
                faded = faded || item.opacity < 1 || item.dimmed === true || item.leaving === true
                if (item.visible && !faded && names.indexOf(item.objectName) >= 0 && item.text.length > 0)
                    texts.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    collect(item.children[i], faded)
            }
            collect(stage.gallery, false)
            for (const name of ["typingLabel", "statusText", "buttonLabel", "formHeader", "sendCaption",
                                "confirmationText"])
                verify(texts.some(t => t.objectName === name), "a " + name + " to measure")
            verify(FrameTesting.waitForFrame(stage))
            const poor = []
            for (const text of texts) {
                const contrast = FrameTesting.textContrast(text)
                if (contrast < 4.5)
                    poor.push(text.objectName + " \"" + text.text + "\" " + contrast.toFixed(2))
            }
            stage.capture(testCase, "chat-rows-materials-" + data.tag)
            compare(poor.join("; "), "", "texts under 4.5:1")
        }

        function test_galleryScreenshots() {
            const stage = createTemporaryObject(galleryComponent, root)
            waitForRendering(stage)
            stage.gallery.prepare()
            tryVerify(() => stage.gallery.formRows.itemAt(2).controller.isSubmitted, 5000)
            tryVerify(() => findChild(stage.gallery.formRows.itemAt(2), "confirmation").opacity === 1, 5000)
            stage.gallery.skeleton.shimmer.seek(0.5)
            stage.capture(testCase, "chat-rows-gallery")
            ThemeTesting.installHostTheme()
            stage.capture(testCase, "chat-rows-gallery-host-theme")
        }
    }
}
