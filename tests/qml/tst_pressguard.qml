import QtQuick
import QtQuick.Templates as T
import QtTest
import MivoraChat

// A press on one of the library's popups (PopupInputGuard) reaches nothing
// beneath it, whatever in the popup takes it: a sheet's tile with a tap
// handler, its background, a drag, its dim, a popup over it. It uses the
// library's module only, so that it runs in a QML-only host too (the QML
// test runner loading `import MivoraChat` through the module's plugin).
Item {
    id: root
    width: 400
    height: 500

    PressCatcher {
        id: below
        anchors.fill: parent
    }

    // A sheet as the library's are: modal over a dim, closed by a press
    // outside; a tile with a tap handler, a strip with a drag handler and a
    // list to flick.
    component Sheet: T.Popup {
        id: sheet

        property int taps: 0
        property int drags: 0
        readonly property alias tile: tile
        readonly property alias tileTap: tileTap
        readonly property alias strip: strip
        readonly property alias list: list

        x: 50
        y: 150
        width: 300
        height: 300
        modal: true
        dim: true
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
        Component.onCompleted: PopupInputGuard.guard(sheet)
        T.Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.3)
        }
        background: Rectangle {
            color: "white"
        }
        contentItem: Item {
            Rectangle {
                id: tile
                width: 100
                height: 100
                color: "teal"
                TapHandler {
                    id: tileTap
                    onTapped: ++sheet.taps
                }
            }
            Rectangle {
                id: strip
                x: 150
                width: 150
                height: 60
                color: "orange"
                DragHandler {
                    target: null
                    onActiveChanged: if (active) ++sheet.drags
                }
            }
            ListView {
                id: list
                y: 120
                width: 300
                height: 180
                clip: true
                model: 40
                delegate: Rectangle {
                    required property int index
                    width: 300
                    height: 30
                    color: index % 2 ? "lightgrey" : "white"
                    TapHandler {}
                }
            }
        }
    }

    // A menu as the library's are: modal over a clear dim, closed by a press outside.
    component Menu: T.Popup {
        id: menu

        property int taps: 0

        x: 80
        y: 170
        width: 120
        height: 60
        modal: true
        dim: true
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
        Component.onCompleted: PopupInputGuard.guard(menu)
        T.Overlay.modal: Item {}
        background: Rectangle {
            color: "khaki"
        }
        contentItem: Item {
            TapHandler {
                onTapped: ++menu.taps
            }
        }
    }

    Component {
        id: sheetComponent
        Sheet {}
    }
    Component {
        id: menuComponent
        Menu {}
    }
    // The host's menu of docs/integrating.md, as written there.
    Component {
        id: hostMenuComponent
        HostMenu {
            x: 100
            y: 100
        }
    }
    Component {
        id: toastComponent
        Popup_ {
            alignment: Qt.AlignBottom
            content: Component {
                Rectangle {
                    property var item
                    property int taps: 0
                    implicitWidth: 200
                    implicitHeight: 50
                    color: "navy"
                    TapHandler {
                        onTapped: ++parent.taps
                    }
                }
            }
        }
    }

    TestCase {
        id: testCase
        name: "PressGuard"
        when: windowShown

        function openedSheet() {
            const sheet = createTemporaryObject(sheetComponent, root)
            sheet.open()
            tryVerify(() => sheet.opened)
            below.reset()
            return sheet
        }

        function drag(item, x, y, dx, dy) {
            mousePress(item, x, y)
            for (let i = 1; i <= 8; ++i)
                mouseMove(item, x + dx * i / 8, y + dy * i / 8)
            mouseRelease(item, x + dx, y + dy)
        }

        // Each way a press lands on the sheet or its dim: what the sheet does
        // with it is all that happens.
        function test_aPressOnTheSheetReachesNothingBelow_data() {
            return [
                { tag: "a tap on a tile (a tap handler)", gesture: s => mouseClick(s.tile), taps: 1 },
                { tag: "a right click on a tile", gesture: s => mouseClick(s.tile, 50, 50, Qt.RightButton) },
                { tag: "a tap on the background", gesture: s => mouseClick(s.background, 250, 250) },
                { tag: "a drag from a tile", gesture: s => drag(s.tile, 50, 50, 0, 120) },
                { tag: "a drag on the strip (a drag handler)", gesture: s => drag(s.strip, 10, 30, 100, 0), drags: 1 },
                { tag: "a drag from the background", gesture: s => drag(s.background, 250, 80, -100, 0) },
                { tag: "a flick of the list", gesture: s => drag(s.list, 150, 170, 0, -150), flicked: true },
                { tag: "a touch on a tile", gesture: s => touchEvent(s.tile).press(0, s.tile, 50, 50).commit()
                                                              .release(0, s.tile, 50, 50).commit(), taps: 1 },
                { tag: "a click on the dim, which closes the sheet", gesture: s => mouseClick(root, 20, 20), closes: true },
                { tag: "a drag from the dim", gesture: s => drag(root, 20, 20, 0, 100), closes: true },
            ]
        }

        function test_aPressOnTheSheetReachesNothingBelow(data) {
            const sheet = openedSheet()
            data.gesture(sheet)
            compare(below.seen, [])
            compare(sheet.taps, data.taps || 0)
            compare(sheet.drags, data.drags || 0)
            if (data.flicked)
                tryVerify(() => sheet.list.contentY > 0, 2000, "the list flicks")
            if (data.closes)
                tryVerify(() => !sheet.visible)
            else
                verify(sheet.opened)
            // The press is over: what is below takes presses again.
            if (sheet.visible) {
                sheet.close()
                tryVerify(() => !sheet.visible)
            }
            mouseClick(root, 20, 20)
            verify(below.seen.indexOf("mouse area click") >= 0)
        }

        // A menu over the sheet: its tap taps nothing in the sheet under it,
        // and the press outside it that closes it does nothing else.
        function test_aPopupOverAPopup() {
            const sheet = openedSheet()
            const menu = createTemporaryObject(menuComponent, root)
            menu.open()
            tryVerify(() => menu.opened)
            mouseClick(menu.contentItem, 30, 30) // over the sheet's tile
            compare(menu.taps, 1)
            compare(sheet.taps, 0)
            compare(below.seen, [])
            mouseClick(sheet.tile, 90, 90) // outside the menu, on the tile
            tryVerify(() => !menu.visible)
            compare(sheet.taps, 0)
            verify(sheet.opened)
            compare(below.seen, [])
            mouseClick(sheet.tile, 90, 90)
            compare(sheet.taps, 1)
        }

        // A handler below whose `enabled` is bound keeps its binding through a
        // press on the sheet, also when the binding turns false during it.
        function test_aBindingBelowIsLeftAlone() {
            const sheet = openedSheet()
            const follower = Qt.createQmlObject("import QtQuick; TapHandler { property bool allowed: true; enabled: allowed }",
                                                below)
            sheet.tileTap.pressedChanged.connect(() => follower.allowed = false)
            mouseClick(sheet.tile)
            compare(sheet.taps, 1)
            compare(follower.enabled, false, "the binding's value")
            follower.allowed = true
            compare(follower.enabled, true, "still bound")
            follower.destroy()
        }

        // A toast's content keeps the presses on it; one beside it reaches
        // what is below.
        function test_aToastKeepsItsPresses() {
            const toast = createTemporaryObject(toastComponent, root)
            toast.item = "Saved"
            tryVerify(() => toast.contentItem !== null && toast.contentItem.visible)
            below.reset()
            mouseClick(toast.contentItem)
            compare(toast.contentItem.taps, 1)
            compare(below.seen, [])
            drag(toast.contentItem, 100, 25, -60, 0)
            compare(below.seen, [])
            mouseClick(root, 20, 20)
            verify(below.seen.indexOf("mouse area click") >= 0)
        }

        // A host's own menu that registers with the guard as the integration
        // guide shows: a tap on an entry chooses it, and neither it nor a drag
        // from an entry reaches anything below; the press outside that closes
        // the menu does nothing else.
        function test_aHostGuardsItsOwnMenu() {
            const menu = createTemporaryObject(hostMenuComponent, root)
            const chosen = []
            menu.chosen.connect(action => chosen.push(action))
            for (const closing of ["a click", "a drag"]) {
                menu.open()
                tryVerify(() => menu.opened)
                below.reset()
                const share = Array.prototype.find.call(menu.contentItem.children, entry => entry.text === "Share")
                mouseClick(share)
                compare(chosen, ["Share"])
                compare(below.seen, [], "the tap on an entry")
                drag(share, 10, 10, 0, -30)
                compare(below.seen, [], "a drag from an entry")
                verify(menu.opened)
                if (closing === "a click")
                    mouseClick(root, 20, 20)
                else
                    drag(root, 20, 20, 0, 100)
                tryVerify(() => !menu.visible)
                compare(below.seen, [], closing + " outside")
                chosen.length = 0
            }
            mouseClick(root, 20, 20)
            verify(below.seen.indexOf("mouse area click") >= 0)
        }

        // A popup of the host's own (not guarded) behaves as Qt Quick makes it.
        function test_aHostPopupIsLeftAlone() {
            const popup = Qt.createQmlObject(`import QtQuick; import QtQuick.Templates as T
                T.Popup { x: 100; y: 100; width: 100; height: 100; closePolicy: T.Popup.CloseOnPressOutside
                          background: Rectangle { color: "pink" } }`, root)
            popup.open()
            tryVerify(() => popup.opened)
            below.reset()
            mouseClick(root, 20, 20)
            tryVerify(() => !popup.visible)
            compare(popup.modal, false)
            verify(below.seen.indexOf("mouse area click") >= 0, "Qt Quick passes the press on")
            popup.destroy()
        }
    }
}
