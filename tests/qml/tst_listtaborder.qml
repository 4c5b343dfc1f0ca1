import QtQuick
import QtQuick.Controls
import QtTest
import MivoraChat

// ListTabOrder in a host's page: it acts only on a Tab the focused item left
// to Qt's focus chain, only for its own list, and one key makes a bounded
// number of rows however long the list.
Item {
    id: root
    width: 400
    height: 600

    // A list from the bottom up of light rows (one Text each); the rows whose
    // model says so hold one Button. `stopRole` is given to the order.
    component HostList: ListView {
        id: hostList
        property int made: 0
        property string stopRole: ""
        width: 200
        height: 300
        clip: true
        verticalLayoutDirection: ListView.BottomToTop
        ListTabOrder {
            stopRole: hostList.stopRole
        }
        delegate: Component {
            Item {
                required property int index
                required property bool stop
                width: 200
                height: 30
                Component.onCompleted: hostList.made += 1
                Text {
                    text: "row " + parent.index
                }
                Button {
                    objectName: "stop" + parent.index
                    x: 100
                    height: 26
                    visible: parent.stop
                    text: "Go"
                }
            }
        }
    }

    Component {
        id: pageComponent
        Item {
            property alias area: area
            property alias before: before
            property alias list: list
            property alias other: other
            property alias after: after
            anchors.fill: parent

            TextArea {
                id: area
                width: 200
                height: 40
            }
            Button {
                id: before
                y: 50
                text: "Before"
            }
            HostList {
                id: list
                y: 100
            }
            HostList {
                id: other
                x: 200
                y: 100
            }
            Button {
                id: after
                y: 420
                text: "After"
            }
        }
    }

    ListModel {
        id: rows
    }

    TestCase {
        id: testCase
        name: "ListTabOrder"
        when: windowShown

        // `count` rows, the stop rows those of `stops`.
        function fill(count, stops) {
            rows.clear()
            for (let i = 0; i < count; ++i)
                rows.append({ "stop": stops.indexOf(i) >= 0 })
        }

        function makePage(count, stops, stopRole) {
            fill(count, stops)
            const page = createTemporaryObject(pageComponent, root)
            page.list.stopRole = stopRole || ""
            page.list.model = rows
            tryVerify(() => page.list.count === count)
            waitForRendering(page.list)
            return page
        }

        function focused() {
            return root.Window.activeFocusItem
        }

        // A host field that takes Tab keeps it, right before a list as anywhere.
        function test_fieldBeforeTheListKeepsTab() {
            const page = makePage(20, [2, 5])
            page.before.visible = false
            page.area.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            compare(page.area.text, "\t")
            verify(page.area.activeFocus, "the field lost the focus")
        }

        // Tab from a host button before the list enters it at its first stop
        // in view, Shift+Tab from the one after at its last; the list stays put.
        function test_entersAtTheStopsInView() {
            const page = makePage(60, [2, 5, 12, 16, 40])
            const list = page.list
            // Rows 12 and 16 in view (about rows 8 to 17); 2 and 5 below, made.
            list.positionViewAtIndex(12, ListView.Center)
            waitForRendering(list)
            const top = list.contentY
            verify(list.itemAtIndex(5), "row 5 made")
            page.before.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            compare(focused().objectName, "stop16")
            compare(list.contentY, top, "the list moved")
            page.after.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focused().objectName, "stop12")
            compare(list.contentY, top, "the list moved")
        }

        // A bottom-to-top list of 2,000 rows with stops only at the two ends:
        // Shift+Tab from the newest row's, Tab from the oldest's, and entering
        // with no stop in view make a few screens of rows, not the history.
        // With the stop role the other end is reached; without it the focus
        // leaves the list as Qt's chain would.
        function test_oneKeyMakesBoundedRows_data() {
            return [
                { tag: "Shift+Tab from the newest, role", role: "stop", start: 0, key: "back", next: "stop1999" },
                { tag: "Shift+Tab from the newest, no role", role: "", start: 0, key: "back", next: "before" },
                { tag: "Tab from the oldest, role", role: "stop", start: 1999, key: "tab", next: "stop0" },
                { tag: "Tab from the oldest, no role", role: "", start: 1999, key: "tab", next: "after" },
                { tag: "into the middle from before, role", role: "stop", start: 1000, key: "enter", next: "stop0" },
                { tag: "into the middle from before, no role", role: "", start: 1000, key: "enter", next: "after" },
            ]
        }
        function test_oneKeyMakesBoundedRows(data) {
            const page = makePage(2000, [0, 1999], data.role)
            const list = page.list
            list.positionViewAtIndex(data.start, ListView.Center)
            waitForRendering(list)
            if (data.key === "enter") {
                page.before.forceActiveFocus(Qt.TabFocusReason)
            } else {
                const start = list.itemAtIndex(data.start)
                findChild(start, "stop" + data.start).forceActiveFocus(Qt.TabFocusReason)
            }
            const made = list.made
            keyClick(Qt.Key_Tab, data.key === "back" ? Qt.ShiftModifier : Qt.NoModifier)
            const rowsMade = list.made - made
            verify(rowsMade <= 100, rowsMade + " rows made for one key")
            const now = focused()
            compare(now === page.before ? "before" : now === page.after ? "after" : now.objectName, data.next)
        }

        // The rows that may hold a stop follow the model's inserts, changes and removals.
        function test_followsTheModel() {
            const page = makePage(2000, [0, 1999], "stop")
            const list = page.list
            const shiftTabFrom = index => {
                list.positionViewAtIndex(index, ListView.Center)
                findChild(list.itemAtIndex(index), "stop" + index).forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Tab, Qt.ShiftModifier)
                return focused().objectName
            }
            compare(shiftTabFrom(0), "stop1999")
            rows.insert(0, { "stop": false })
            rows.setProperty(1000, "stop", true)
            compare(shiftTabFrom(1), "stop1000")
            rows.remove(1000)
            compare(shiftTabFrom(1), "stop1999")
        }

        // Two lists in one window: Tab past the first one's last stop enters
        // the second at its first stop in view.
        function test_twoLists() {
            const page = makePage(40, [3, 6])
            page.other.model = rows
            page.list.positionViewAtBeginning()
            page.other.positionViewAtIndex(6, ListView.Center)
            waitForRendering(page.other)
            const top = page.other.contentY
            findChild(page.list.itemAtIndex(6), "stop6").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            compare(focused().objectName, "stop3")
            keyClick(Qt.Key_Tab)
            compare(focused().objectName, "stop6")
            verify(focused().parent.parent === page.other.contentItem, "not in the second list")
            compare(page.other.contentY, top, "the second list moved")
        }
    }
}
