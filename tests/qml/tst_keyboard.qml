import QtQuick
import QtQuick.Controls
import QtTest
import MivoraChat

Item {
    id: root
    width: 400
    height: 400

    Component {
        id: screenComponent
        KeyboardDismissArea {
            id: area
            property alias field: field
            property alias button: button
            property alias list: list
            property int clicks: 0
            anchors.fill: parent

            TextField {
                id: field
                x: 20
                y: 20
                width: 200
                text: "Hello there"
            }
            Button {
                id: button
                x: 240
                y: 20
                text: "Send"
                focusPolicy: Qt.NoFocus
                onClicked: area.clicks += 1
            }
            ListView {
                id: list
                x: 20
                y: 120
                width: 200
                height: 200
                clip: true
                model: 50
                delegate: Rectangle {
                    width: 200
                    height: 30
                    color: index % 2 ? "#eeeeee" : "#dddddd"
                }
            }
        }
    }

    SignalSpy {
        id: dismissed
        signalName: "dismissed"
    }

    TestCase {
        id: testCase
        name: "KeyboardDismissArea"
        when: windowShown

        function editing() {
            const screen = createTemporaryObject(screenComponent, root)
            dismissed.target = screen
            dismissed.clear()
            screen.field.forceActiveFocus()
            verify(screen.field.activeFocus)
            return screen
        }

        function test_tapOnEmptySpaceEndsEditing() {
            const screen = editing()
            mouseClick(screen, 300, 300)
            verify(!screen.field.activeFocus)
            compare(dismissed.count, 1)
        }

        function test_tapOnTheFieldKeepsEditing() {
            const screen = editing()
            mouseClick(screen.field, 10, 10)
            verify(screen.field.activeFocus)
            compare(dismissed.count, 0)
        }

        function test_controlsKeepTheirTaps() {
            const screen = editing()
            mouseClick(screen.button)
            compare(screen.clicks, 1)
            compare(dismissed.count, 0)
        }

        function test_dragsFromTenPixelsOn_data() {
            return [
                { tag: "9 px", distance: 9, ends: false },
                { tag: "10 px", distance: 10, ends: true },
                { tag: "40 px", distance: 40, ends: true }
            ]
        }

        function test_dragsFromTenPixelsOn(data) {
            const screen = editing()
            mousePress(screen, 300, 250)
            mouseMove(screen, 300 + data.distance, 250)
            verify(screen.field.activeFocus !== data.ends)
            mouseRelease(screen, 300 + data.distance, 250)
            // A short drag is no tap either.
            compare(screen.field.activeFocus, !data.ends)
        }

        function test_innerListStillFlicks() {
            const screen = editing()
            mouseDrag(screen.list, 100, 150, 0, -100, Qt.LeftButton, Qt.NoModifier, 20)
            tryVerify(() => screen.list.contentY > 20)
            verify(!screen.field.activeFocus)
            verify(dismissed.count > 0)
        }

        // The list takes the press only to flick: a tap on its rows ends editing.
        function test_tapOnAnInnerListEndsEditing() {
            const screen = editing()
            mouseClick(screen.list, 100, 50)
            verify(!screen.field.activeFocus)
            compare(dismissed.count, 1)
            compare(screen.list.contentY, 0, "no flick")
        }

        function test_dragThatStartsOnTheFieldStaysWithIt() {
            const screen = editing()
            mouseDrag(screen.field, 5, 10, 120, 0)
            verify(screen.field.activeFocus)
            compare(dismissed.count, 0)
        }
    }
}
