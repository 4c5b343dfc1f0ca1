import QtQuick
import QtQuick.Controls.Basic
import QtTest
import MivoraChat
import MivoraTesting

Item {
    id: root
    width: 300
    height: 400

    Component {
        id: longList
        Refreshable {
            id: area
            property int refreshes: 0
            property alias list: list
            anchors.fill: parent
            flickable: list
            // Longer than a stall of a loaded machine between two notches of a spin.
            restInterval: 2000
            onRefresh: area.refreshes++

            ListView {
                id: list
                anchors.fill: parent
                boundsBehavior: Flickable.DragOverBounds
                model: 200
                delegate: Rectangle {
                    required property int index
                    width: ListView.view.width
                    height: 40
                    color: index % 2 ? "#eeeeee" : "#ffffff"
                }
            }
        }
    }

    // A view that does not scroll, in a Flickable that lets it be pulled: it
    // glides on past the point where a quick drag is let go.
    Component {
        id: stillView
        Refreshable {
            id: area
            property int refreshes: 0
            property alias list: still
            anchors.fill: parent
            flickable: still
            restInterval: 2000
            onRefresh: area.refreshes++

            Flickable {
                id: still
                anchors.fill: parent
                contentWidth: width
                contentHeight: height
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.DragOverBounds
            }
        }
    }

    Component {
        id: popupComponent
        Popup {
            x: 20
            y: 20
            width: 260
            height: 300
            closePolicy: Popup.NoAutoClose
        }
    }

    TestCase {
        id: testCase
        name: "Refreshable"
        when: windowShown

        function makeArea(still) {
            const area = createTemporaryObject(still ? stillView : longList, root)
            tryVerify(() => still || area.list.count === 200)
            return area
        }

        // Mouse wheel notches up, `every` ms apart.
        function notch(area, every) {
            wait(every)
            WheelTesting.scroll(area, area.width / 2, area.height / 2, 120, 0, Qt.NoScrollPhase)
        }

        // Waits until the wheel has rested and the content is still at its top.
        function settle(area) {
            tryVerify(() => area.resting && !area.list.moving, 10000, "at rest")
        }

        // A quick spin that brings a long list up to its top stops there: the
        // notches left over after the top pull nothing and reload nothing.
        function test_quickSpinStopsAtTheTop_data() {
            return [
                { tag: "100 px, 30 ms", from: 100, every: 30 },
                { tag: "300 px, 50 ms", from: 300, every: 50 },
                { tag: "500 px, 80 ms", from: 500, every: 80 },
                { tag: "500 px, 30 ms", from: 500, every: 30 },
            ]
        }

        function test_quickSpinStopsAtTheTop(data) {
            const area = makeArea()
            area.list.contentY = data.from
            settle(area)
            let left = 12
            for (let i = 0; i < 80 && left > 0; ++i) {
                notch(area, data.every)
                if (area.list.atYBeginning)
                    --left
            }
            verify(left === 0, "the spin reached the top")
            settle(area)
            compare(area.refreshes, 0)
            compare(area.list.verticalOvershoot, 0)
        }

        // From rest at the top the wheel pulls, at a spin's pace too, and one turn
        // reloads once however long it goes on; the next turn from rest reloads again.
        function test_pullFromRestReloadsOnce() {
            const area = makeArea()
            settle(area)
            for (let round = 1; round <= 2; ++round) {
                for (let i = 0; i < 10; ++i)
                    notch(area, 40)
                compare(area.refreshes, round)
                settle(area)
                compare(area.list.verticalOvershoot, 0)
            }
        }

        // The wheel over a popup (a sheet, a menu) never reaches the content below it.
        function test_wheelOverAPopupPullsNothingBelow_data() {
            return [{ tag: "modal", modal: true }, { tag: "modeless", modal: false }]
        }

        function test_wheelOverAPopupPullsNothingBelow(data) {
            const area = makeArea()
            settle(area)
            const popup = createTemporaryObject(popupComponent, root, { modal: data.modal })
            popup.open()
            tryCompare(popup, "opened", true)
            for (let i = 0; i < 10; ++i)
                notch(area, 40)
            compare(area.list.verticalOvershoot, 0)
            settle(area)
            compare(area.refreshes, 0)
            popup.close()
            tryCompare(popup, "visible", false)
        }

        // A touchpad's momentum never pulls: neither the glide of a flick that
        // scrolled the list up to its top, nor one that starts at the top.
        function test_touchpadMomentumNeverPulls_data() {
            return [{ tag: "from below", from: 300 }, { tag: "at the top", from: 0 }]
        }

        function test_touchpadMomentumNeverPulls(data) {
            const area = makeArea()
            // From the list's own top (its origin need not be 0).
            area.list.contentY = area.list.originY + data.from
            settle(area)
            const at = [area.width / 2, area.height / 2]
            if (data.from > 0) {
                WheelTesting.scroll(area, at[0], at[1], 0, 0, Qt.ScrollBegin)
                for (let i = 0; i < 10; ++i) {
                    wait(16)
                    WheelTesting.scroll(area, at[0], at[1], 60, 30, Qt.ScrollUpdate)
                }
                WheelTesting.scroll(area, at[0], at[1], 0, 0, Qt.ScrollEnd)
            }
            for (let i = 0; i < 40; ++i) {
                wait(16)
                WheelTesting.scroll(area, at[0], at[1], 80, 40, Qt.ScrollMomentum)
            }
            WheelTesting.scroll(area, at[0], at[1], 0, 0, Qt.ScrollEnd)
            settle(area)
            compare(area.refreshes, 0)
            compare(area.list.verticalOvershoot, 0)
        }

        // A mouse drag of 120 px or more refreshes when let go, and the arrow
        // turns whole (its ready form) exactly when the release will refresh.
        function test_releaseDoesWhatTheArrowShowed_data() {
            const cases = []
            for (const distance of [100, 120, 130, 140, 160, 220]) {
                cases.push({ tag: "list, " + distance + " px", distance: distance })
                cases.push({ tag: "still view, " + distance + " px", distance: distance, still: true })
            }
            return cases
        }

        function test_releaseDoesWhatTheArrowShowed(data) {
            const area = makeArea(data.still)
            const mark = findChild(area, "refreshMark")
            let whole = false
            const watch = () => whole = whole || (mark.visible && mark.opacity >= 1 && Qt.colorEqual(mark.tint, area.readyColor))
            mark.opacityChanged.connect(watch)
            mark.visibleChanged.connect(watch)
            const x = area.width / 2
            mousePress(area, x, 20)
            for (let i = 1; i <= 20; ++i)
                mouseMove(area, x, 20 + data.distance * i / 20, 10)
            mouseRelease(area, x, 20 + data.distance)
            tryVerify(() => !area.list.moving && area.list.verticalOvershoot === 0, 5000, "back at the top")
            compare(area.refreshes, whole ? 1 : 0, "the arrow was " + (whole ? "" : "not ") + "whole")
            compare(area.refreshes, data.distance >= 120 ? 1 : 0, "pulled " + data.distance + " px")
        }
    }
}
