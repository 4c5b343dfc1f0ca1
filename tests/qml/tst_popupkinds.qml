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

    // Items that take hover and taps, in a clipped strip below a popup with a
    // tile to tap; `guarded` makes the popup the library's.
    Component {
        id: crowdComponent
        Item {
            id: crowd
            property bool guarded
            property int count
            property int taps: 0
            readonly property alias popup: popup
            readonly property alias tile: tile
            anchors.fill: parent
            Item {
                y: 300
                width: 400
                height: 300
                clip: true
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

        // What the guard adds to a press on a popup's tile does not grow with
        // the window's items: over 300 and over 3,000 items that take hover and
        // taps, each guarded and not, in interleaved rounds (each the median of
        // 9 clicks, in the GUI thread's processor time). A round gives the
        // growth, (guarded - not over 3,000) - (guarded - not over 300); their
        // median stays within noise (hundredths of a millisecond, on a busy
        // machine too), and so does what the guard adds over 300 items. The
        // crowd lies clipped away from the press, so Qt Quick's own delivery
        // passes it by, at no cost and with no noise of its own, while a guard
        // that walked the window's items would not: a walk that collects each
        // item's handlers adds 1.5 to 3 ms here.
        function test_aPressCostsNothingPerItem() {
            const scenes = []
            for (const count of [300, 3000]) {
                for (const guarded of [true, false])
                    scenes.push(createTemporaryObject(crowdComponent, root, { guarded: guarded, count: count, visible: false }))
            }
            const times = scenes.map(() => [])
            for (let round = -1; round < 25; ++round) { // the first warms up
                // Every other round in the reverse order: neither of a pair always goes first.
                const order = round % 2 ? [0, 1, 2, 3] : [3, 2, 1, 0]
                for (const i of order) {
                    const scene = scenes[i]
                    scene.visible = true
                    scene.popup.open()
                    tryVerify(() => scene.popup.opened)
                    const time = PointerTesting.clickMilliseconds(scene.tile, 50, 50, 9)
                    if (round >= 0)
                        times[i].push(time)
                    scene.popup.close()
                    tryVerify(() => !scene.popup.visible)
                    scene.visible = false
                }
            }
            const median = list => list.slice().sort((a, b) => a - b)[list.length >> 1]
            const growth = median(times[0].map((_, r) => (times[2][r] - times[3][r]) - (times[0][r] - times[1][r])))
            const medians = times.map(median)
            console.log("a press on a popup, ms (guarded, not): over 300 items", medians[0].toFixed(3),
                        medians[1].toFixed(3) + ", over 3,000", medians[2].toFixed(3), medians[3].toFixed(3)
                        + "; the guard's cost grows by", growth.toFixed(3))
            verify(growth < 0.25, "the guard's cost per press grows by " + growth.toFixed(3) + " ms from 300 to 3,000 items")
            verify(medians[0] - medians[1] < 0.25, "the guard adds " + (medians[0] - medians[1]).toFixed(3) + " ms to a press")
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
