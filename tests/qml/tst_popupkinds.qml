import QtQuick
import QtQuick.Templates as T
import QtTest
import MivoraChat
import MivoraTesting

// Each kind of popup the library shows, over something that takes presses:
// the click outside that dismisses it does nothing else, and a stylus, a
// host's own event filter and the cost of a press are as with no popup.
Item {
    id: root
    width: 420
    height: 640

    PressCatcher {
        id: below
        anchors.fill: parent
    }

    Component {
        id: popoverComponent
        Item {
            readonly property var popup: popover.popup
            x: 160
            y: 40
            width: 100
            height: 40
            FloatingPopover {
                id: popover
                content: Component {
                    Rectangle {
                        property var item
                        implicitWidth: 200
                        implicitHeight: 100
                    }
                }
            }
            function open() {
                popover.isPresented = true
            }
        }
    }

    Component {
        id: debugMenuComponent
        ChatDebugMenu {
            readonly property var popup: menu
            x: 360
            y: 10
            function open() {
                menu.open()
            }
        }
    }

    // The menu of a video row ("Full Screen") and of a log row.
    Component {
        id: contextMenuComponent
        Item {
            readonly property var popup: menu.menu
            x: 20
            y: 300
            width: 200
            height: 80
            ContextMenu {
                id: menu
                menuItems: Component {
                    Text { text: "Full Screen" }
                }
            }
            function open() {
                menu.open(20, 20)
            }
        }
    }

    Component {
        id: importerComponent
        AttachmentsImporter {}
    }

    Component {
        id: colorBarComponent
        ColorPickerBar {
            y: 560
            width: root.width
            colors: ColorPickerBarColors.colors(true)
        }
    }

    // 1,000 items that take hover and taps, under a popup with a tile to
    // tap; `guarded` makes it the library's.
    Component {
        id: crowdComponent
        Item {
            id: crowd
            property bool guarded
            property int count: 1000
            property int taps: 0
            readonly property alias popup: popup
            readonly property alias tile: tile
            anchors.fill: parent
            Grid {
                columns: 40
                Repeater {
                    model: crowd.count
                    Rectangle {
                        width: 10
                        height: 10
                        HoverHandler {}
                        TapHandler {}
                    }
                }
            }
            T.Popup {
                id: popup
                x: 20
                y: 20
                width: 300
                height: 200
                modal: true
                dim: true
                closePolicy: T.Popup.NoAutoClose
                Component.onCompleted: if (crowd.guarded) PopupInputGuard.guard(popup)
                T.Overlay.modal: Item {}
                background: Rectangle {}
                contentItem: Item {
                    Rectangle {
                        id: tile
                        width: 100
                        height: 100
                        TapHandler {
                            onTapped: ++crowd.taps
                        }
                    }
                }
            }
        }
    }

    TestCase {
        id: testCase
        name: "PopupKinds"
        when: windowShown

        function attachMenu() {
            const importer = createTemporaryObject(importerComponent, root)
            return { popup: importer.menu, open: () => importer.isPresented = true }
        }

        function photoPicker() {
            const importer = createTemporaryObject(importerComponent, root)
            return { popup: { get visible() { return importer.photoPicker.isPresented } },
                     open: () => importer.photoPicker.isPresented = true }
        }

        function fileDialog() {
            const importer = createTemporaryObject(importerComponent, root)
            return { dialog: importer.fileDialog, open: () => importer.fileDialog.open() }
        }

        function colorDialog() {
            const bar = createTemporaryObject(colorBarComponent, root)
            return { dialog: bar.dialog, open: () => bar.dialog.open() }
        }

        function shown(kind) {
            return kind.popup ? kind.popup.visible : kind.dialog.visible
        }

        // The click that dismisses a popup (outside it, where nothing of it is
        // drawn) closes it and reaches nothing beneath; so does the drag.
        function test_aDismissingClickDoesNothingElse_data() {
            return [
                { tag: "popover", make: () => createTemporaryObject(popoverComponent, root) },
                { tag: "bar's debug menu", make: () => createTemporaryObject(debugMenuComponent, root) },
                { tag: "context menu", make: () => createTemporaryObject(contextMenuComponent, root) },
                { tag: "attach menu", make: attachMenu },
                { tag: "photo picker", make: photoPicker, at: { x: 20, y: 20 } },
                { tag: "file dialog", make: fileDialog, at: { x: 2, y: 2 } },
                { tag: "colour dialog", make: colorDialog, at: { x: 2, y: 2 } },
            ]
        }

        function test_aDismissingClickDoesNothingElse(data) {
            const at = data.at || { x: 10, y: 620 }
            for (const gesture of ["click", "drag"]) {
                const kind = data.make()
                kind.open()
                tryVerify(() => shown(kind), 5000, "shown")
                below.reset()
                if (gesture === "click") {
                    mouseClick(root, at.x, at.y)
                } else {
                    mousePress(root, at.x, at.y)
                    for (let i = 1; i <= 8; ++i)
                        mouseMove(root, at.x + 10 * i, at.y)
                    mouseRelease(root, at.x + 80, at.y)
                }
                tryVerify(() => !shown(kind), 5000, "dismissed by the " + gesture)
                compare(below.seen, [], gesture)
            }
        }

        // A stylus's tap on a popup's tile taps the tile only; one outside
        // the popup reaches nothing below either. (Tablet events sent to the
        // window carry no press position, so a drag handler takes them for a
        // drag: only presses and taps are compared.)
        function test_aStylusTapStaysOnThePopup() {
            const scene = createTemporaryObject(crowdComponent, root, { guarded: true, count: 0 })
            scene.popup.open()
            tryVerify(() => scene.popup.opened)
            below.reset()
            const pressesBelow = () => below.seen.filter(s => s !== "drag")
            verify(PointerTesting.stylusClick(scene.tile, 50, 50))
            compare(scene.taps, 1)
            compare(pressesBelow(), [])
            verify(PointerTesting.stylusClick(root, 400, 600))
            compare(pressesBelow(), [])
            scene.popup.close()
            tryVerify(() => !scene.popup.visible)
            verify(PointerTesting.stylusClick(root, 400, 600))
            verify(below.seen.indexOf("point handler press") >= 0, "with no popup the stylus reaches below: " + below.seen)
        }

        // Over 1,000 items that take hover and taps, a press on a popup's tile
        // costs about as much as on a popup of the host's own (Qt Quick's
        // delivery alone): the fastest of the medians of interleaved rounds,
        // which a busy machine slows now and then but never speeds up.
        function test_aPressCostsNothingPerItem() {
            const crowds = [true, false].map(guarded => createTemporaryObject(crowdComponent, root, {
                guarded: guarded, visible: false }))
            const fastest = [Infinity, Infinity]
            for (let round = -1; round < 16; ++round) { // the first warms up
                for (let i = 0; i < 2; ++i) {
                    const crowd = crowds[i]
                    crowd.visible = true
                    crowd.popup.open()
                    tryVerify(() => crowd.popup.opened)
                    const time = PointerTesting.clickMilliseconds(crowd.tile, 50, 50, 9)
                    if (round >= 0)
                        fastest[i] = Math.min(fastest[i], time)
                    crowd.popup.close()
                    tryVerify(() => !crowd.popup.visible)
                    crowd.visible = false
                }
            }
            console.log("a press on a popup over 1,000 hover items:", fastest[0].toFixed(3), "ms guarded,",
                        fastest[1].toFixed(3), "ms not")
            // Within 2 ms, or, on a machine so loaded that Qt's own delivery
            // takes more than that, within as much again (a guard that walks the
            // items costs tens of milliseconds here).
            verify(fastest[0] - fastest[1] < Math.max(2, fastest[1]),
                   fastest[0] + " ms guarded, " + fastest[1] + " ms not")
        }

        // A host's own application-wide event filter sees a press on a popup once.
        function test_aHostFilterSeesEachPressOnce() {
            const scene = createTemporaryObject(crowdComponent, root, { guarded: true, count: 0 })
            scene.popup.open()
            tryVerify(() => scene.popup.opened)
            PointerTesting.startCountingPresses()
            mouseClick(scene.tile, 50, 50)
            compare(PointerTesting.stopCountingPresses(), 1)
            compare(scene.taps, 1)
        }
    }
}
