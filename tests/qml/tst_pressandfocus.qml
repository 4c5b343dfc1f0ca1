import QtQuick
import QtQuick.Templates as T
import QtTest
import MivoraChat
import MivoraTesting

// Every pressable of the library is drawn pressed while the pointer or its
// key holds it, and shows a focus ring when the keyboard brought the focus to
// it (Tab), in light and dark; focus that came another way shows none.
Item {
    id: root
    width: 390
    height: 260

    ScreenshotStage {
        id: stage
        anchors.fill: parent
    }

    // The entry view's card, offering one thread.
    QtObject {
        id: threads
        property var threads: [{ "id": "t1", "title": "Доставка" }]
        property bool threadsLoading: false
        property bool threadsFailed: false
        function fetchThreads() {}
        function reloadThreads() {}
        function threadValue(index) {
            return undefined
        }
    }

    Component {
        id: cardComponent
        NewConversationCard {
            width: root.width - 32
            controller: threads
            readonly property Item control: button.button
        }
    }
    Component {
        id: bareComponent
        StyledButton {
            id: bare
            readonly property Item control: bare
            label: Text {
                text: "Подробнее"
                font.pixelSize: 17
                color: "#0a66d8"
            }
        }
    }
    Component {
        id: labelComponent
        LabelButton {
            id: labelButton
            readonly property Item control: labelButton
            titleKey: "Готово"
            symbolName: "checkmark"
        }
    }
    Component {
        id: linkComponent
        NBNavigationLink {
            id: link
            readonly property Item control: link
            text: "Открыть обращение"
        }
    }
    Component {
        id: presentationComponent
        PresentationLink {
            id: presentation
            readonly property Item control: presentation
            valueType: "Nothing declared"
            value: 1
            text: "Подробнее"
        }
    }
    Component {
        id: menuRowComponent
        AttachMenuAction {
            id: menuRow
            readonly property Item control: menuRow
            width: root.width - 32
            title: "Фото и видео"
        }
    }
    Component {
        id: composerComponent
        ChatInputField {
            width: root.width - 32
            readonly property Item control: attachButton
        }
    }
    Component {
        id: barComponent
        NavigationBar {
            id: bar
            width: root.width - 32
            canGoBack: true
            title: "Обращения"
            readonly property Item control: findBack(bar)
            function findBack(item) {
                for (let i = 0; i < item.children.length; ++i)
                    if (item.children[i].objectName === "backButton")
                        return item.children[i]
                return null
            }
        }
    }

    // Buttons a host makes checkable or gives an action.
    Component {
        id: standardComponent
        StandardButton {
            id: standardButton
            readonly property Item control: standardButton
            type: Ui.StandardButtonType.done
        }
    }
    Component {
        id: actionComponent
        T.Action {}
    }

    Component {
        id: sceneComponent
        Column {
            id: scene
            property Component subject
            readonly property Item before: before
            readonly property Item holder: holder.item
            y: 20
            width: root.width
            spacing: 20
            // Where the focus starts: Tab goes from here to the subject.
            Rectangle {
                id: before
                width: 40
                height: 10
                color: "transparent"
                activeFocusOnTab: true
            }
            Loader {
                id: holder
                x: 16
                sourceComponent: scene.subject
            }
        }
    }

    TestCase {
        id: testCase
        name: "PressAndFocus"
        when: windowShown

        function init() {
            ThemeTesting.installDefaultTheme()
        }

        function subjects() {
            return [
                { tag: "new conversation button", component: cardComponent, key: Qt.Key_Return },
                { tag: "styled button, bare style", component: bareComponent, key: Qt.Key_Return },
                { tag: "label button", component: labelComponent, key: Qt.Key_Space },
                { tag: "navigation link", component: linkComponent, key: Qt.Key_Space },
                { tag: "attach menu row", component: menuRowComponent, key: Qt.Key_Space },
                { tag: "composer's attach button", component: composerComponent, key: Qt.Key_Space },
                { tag: "back button", component: barComponent, key: Qt.Key_Space },
                { tag: "presentation link", component: presentationComponent, key: Qt.Key_Return },
            ]
        }

        function make(data) {
            const scene = createTemporaryObject(sceneComponent, stage, { "subject": data.component })
            tryVerify(() => scene.holder !== null && scene.holder.control !== null)
            verify(FrameTesting.waitForFrame(stage))
            return scene
        }

        function ringShown(control) {
            const ring = findChild(control, "focusRing")
            return ring !== null && ring.visible
        }

        // How many pixels of the control's box differ between two grabs of the stage.
        function changed(control, a, b) {
            const box = control.mapToItem(stage, 0, 0, control.width, control.height)
            let count = 0
            for (let x = Math.max(0, Math.floor(box.x)); x < Math.min(stage.width, box.x + box.width); x += 2)
                for (let y = Math.max(0, Math.floor(box.y)); y < Math.min(stage.height, box.y + box.height); y += 2) {
                    const p = a.pixel(x, y)
                    const q = b.pixel(x, y)
                    if (Math.abs(p.r - q.r) + Math.abs(p.g - q.g) + Math.abs(p.b - q.b) > 0.06)
                        ++count
                }
            return count
        }

        // The pointer and the button's key each draw it pressed.
        function test_pressShows_data() {
            return subjects()
        }
        function test_pressShows(data) {
            const scene = make(data)
            const control = scene.holder.control
            const rest = grabImage(stage)
            mousePress(control)
            verify(FrameTesting.waitForFrame(stage))
            const pressed = grabImage(stage)
            // Let go away from it: nothing is clicked.
            mouseMove(stage, 2, stage.height - 2)
            mouseRelease(stage, 2, stage.height - 2)
            verify(changed(control, rest, pressed) > 10, "the pointer's press is not drawn")
            verify(FrameTesting.waitForFrame(stage))
            compare(changed(control, rest, grabImage(stage)), 0, "still drawn pressed")

            control.forceActiveFocus()
            verify(KeyTesting.send(control, data.key, true, false))
            const held = stage.capture(testCase, "pressed-" + data.tag.replace(/[^a-z]+/g, "-"))[0]
            control.focus = false
            KeyTesting.send(control, data.key, false, false)
            verify(changed(control, rest, held) > 10, "the key's press is not drawn")
            if (data.component === cardComponent) {
                scene.holder.dialog.close()
                tryVerify(() => !scene.holder.dialog.visible)
            }
        }

        // Space, Return or Enter held on it clicks once, when it is let go,
        // whatever the keyboard's auto-repeat sends meanwhile: as an X server
        // sends it, a release and a press, marked as repeats, or unmarked (a
        // busy application reads the two apart) with one time. Quick presses
        // of synthetic input, in one millisecond, click each.
        function test_heldKeyClicksOnceWhenLetGo_data() {
            const rows = []
            const keys = [{ name: "Space", key: Qt.Key_Space }, { name: "Return", key: Qt.Key_Return },
                          { name: "Enter", key: Qt.Key_Enter }]
            for (const subject of subjects())
                for (const key of keys)
                    for (const marked of [true, false])
                        rows.push({ tag: subject.tag + ", " + key.name + (marked ? "" : ", unmarked repeats"),
                                    component: subject.component, key: key.key, marked: marked })
            return rows
        }
        function test_heldKeyClicksOnceWhenLetGo(data) {
            const scene = make(data)
            const control = scene.holder.control
            let clicks = 0
            control.clicked.connect(() => ++clicks)
            control.forceActiveFocus()
            let stamp = 1000000
            verify(KeyTesting.send(control, data.key, true, false, 0, stamp))
            verify(control.down, "not down while held")
            // After the keyboard's delay, every 40 ms.
            stamp += 500
            for (let i = 0; i < 5; ++i, stamp += 40) {
                KeyTesting.send(control, data.key, false, data.marked, 0, stamp)
                KeyTesting.send(control, data.key, true, data.marked, 0, stamp)
            }
            compare(clicks, 0, "clicked while held")
            verify(control.down, "not down while held")
            KeyTesting.send(control, data.key, false, false, 0, stamp)
            tryCompare(control, "down", false)
            compare(clicks, 1)
            if (data.component === cardComponent) {
                // Its dialog has the focus now.
                tryVerify(() => scene.holder.dialog.opened)
                scene.holder.dialog.close()
                return
            }
            for (let i = 0; i < 2; ++i) {
                KeyTesting.send(control, data.key, true, false, 0, stamp)
                KeyTesting.send(control, data.key, false, false, 0, stamp)
            }
            compare(clicks, 3, "a quick second press was taken for a repeat")
        }

        // A key's click is the button's own, as the pointer's is: it toggles a
        // checkable button, triggers the button's action (toggling a checkable
        // one) and emits clicked(), once; held or not.
        function test_keyClicksAsThePointerDoes_data() {
            const rows = []
            const buttons = [{ name: "label button", component: labelComponent },
                             { name: "standard button", component: standardComponent },
                             { name: "styled button", component: bareComponent },
                             { name: "attach menu row", component: menuRowComponent }]
            const kinds = ["checkable", "action", "checkable action"]
            const keys = [{ name: "Space", key: Qt.Key_Space }, { name: "Return", key: Qt.Key_Return },
                          { name: "Enter", key: Qt.Key_Enter }]
            for (const button of buttons)
                for (const kind of kinds)
                    for (const key of keys)
                        for (const held of [false, true])
                            rows.push({ tag: button.name + ", " + kind + ", " + key.name + (held ? ", held" : ""),
                                        component: button.component, kind: kind, key: key.key, held: held })
            return rows
        }
        function test_keyClicksAsThePointerDoes(data) {
            const action = data.kind === "checkable" ? null
                                                     : createTemporaryObject(actionComponent, testCase,
                                                                             { "checkable": data.kind === "checkable action" })
            const control = createTemporaryObject(data.component, stage, data.kind === "checkable" ? { "checkable": true }
                                                                                                  : { "action": action })
            verify(control)
            verify(control.checkable === (data.kind !== "action"))
            let clicks = 0
            let triggers = 0
            let toggles = 0
            control.clicked.connect(() => ++clicks)
            control.toggled.connect(() => ++toggles)
            if (action)
                action.triggered.connect(() => ++triggers)
            const expect = (count, how) => {
                compare(clicks, count, how + ": clicked")
                compare(triggers, action ? count : 0, how + ": action triggered")
                compare(toggles, control.checkable ? count : 0, how + ": toggled")
                compare(control.checked, control.checkable && count % 2 === 1, how + ": checked")
                if (action)
                    compare(action.checked, control.checked, how + ": the action's check")
            }
            mouseClick(control)
            expect(1, "pointer")
            control.forceActiveFocus()
            verify(control.activeFocus)
            if (data.held) {
                let stamp = 1000000
                verify(KeyTesting.send(control, data.key, true, false, 0, stamp))
                for (let i = 0, at = stamp + 500; i < 3; ++i, at += 40) {
                    KeyTesting.send(control, data.key, false, true, 0, at)
                    KeyTesting.send(control, data.key, true, true, 0, at)
                }
                expect(1, "held")
                KeyTesting.send(control, data.key, false, false, 0, stamp + 700)
            } else {
                keyPress(data.key)
                expect(1, "pressed")
                keyRelease(data.key)
            }
            tryCompare(control, "down", false)
            expect(2, "key")
            keyClick(data.key)
            expect(3, "second key")
        }

        // Tab to it: the ring in the accent colour, in light and dark. Focus
        // by the pointer or a call: none.
        function test_keyboardFocusShows_data() {
            return subjects()
        }
        function test_keyboardFocusShows(data) {
            const scene = make(data)
            const control = scene.holder.control
            scene.before.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(control.activeFocus, "Tab does not reach it")
            const ring = findChild(control, "focusRing")
            verify(ring !== null, "no focus mark")
            const at = ring.mapToItem(stage, 1.25, ring.height / 2)
            const shots = stage.capture(testCase, "focus-" + data.tag.replace(/[^a-z]+/g, "-"))
            const schemes = [Ui.ColorScheme.light, Ui.ColorScheme.dark]
            for (let i = 0; i < 2; ++i) {
                const accent = SystemPalette_.color(SystemPalette_.Role.accent, schemes[i])
                const p = shots[i].pixel(Math.floor(at.x), Math.round(at.y))
                verify(Math.abs(p.r - accent.r) < 0.1 && Math.abs(p.g - accent.g) < 0.1 && Math.abs(p.b - accent.b) < 0.1,
                       "no ring at " + at + " (" + (i ? "dark" : "light") + "): " + p + ", accent " + accent)
            }
            // Shift+Tab away and back: still shown; focus another way: not.
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(scene.before.activeFocus)
            verify(!ringShown(control), "the ring stays after the focus left")
            control.forceActiveFocus(Qt.MouseFocusReason)
            verify(control.activeFocus)
            verify(!ringShown(control), "a ring without the keyboard")
        }
    }
}
