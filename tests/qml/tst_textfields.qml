import QtQuick
import QtQuick.Controls.Basic as Controls
import QtTest
import MivoraChat

Item {
    id: root
    width: 390
    height: 320

    ScreenshotStage {
        id: stage
        anchors.fill: parent
    }

    Component {
        id: clearFieldComponent
        Controls.TextField {
            id: field
            property alias clearButton: clearButton
            property int clears: 0
            x: 20
            y: 20
            width: 300
            padding: 10
            text: "draft"
            TextFieldClearButton {
                id: clearButton
                onCleared: field.clears += 1
            }
        }
    }

    // A field whose text lives in an optional holder (null when absent).
    Component {
        id: optionalComponent
        Controls.TextField {
            id: field
            property QtObject holder: QtObject {
                property var text: null
            }
            property int clears: 0
            x: 20
            y: 20
            width: 300
            padding: 10
            text: field.holder.text ?? ""
            TextFieldClearButton {
                target: field.holder
                onCleared: field.clears += 1
            }
        }
    }

    Component {
        id: floatingComponent
        FloatingTextField {
            x: 20
            y: 20
            width: 300
            placeholderText: "Name"
        }
    }

    Component {
        id: searchComponent
        Item {
            property alias bar: bar
            width: 360
            height: 60
            SearchBar {
                id: bar
                anchors.left: parent.left
                anchors.right: parent.right
                placeholder: "Search for tags"
            }
        }
    }

    TestCase {
        id: testCase
        name: "TextFields"
        when: windowShown

        function buttonOf(field) {
            return findChild(field, "clearButton")
        }

        function test_clearButtonInsetFollowsActive() {
            const field = createTemporaryObject(clearFieldComponent, stage)
            const button = buttonOf(field)
            const leading = field.leftPadding
            // Active: the trailing padding grows by the spacing and the button.
            compare(field.rightPadding, 10 + 8 + button.width)
            const inField = button.mapToItem(field, 0, 0)
            compare(inField.x + button.width, field.width)
            field.clearButton.active = false
            compare(field.rightPadding, 10)
            compare(field.leftPadding, leading)
            verify(!field.clearButton.visible)
            field.clearButton.active = true
            compare(field.rightPadding, 10 + 8 + button.width)
        }

        function test_clearButtonClearsOnlyText() {
            const field = createTemporaryObject(clearFieldComponent, stage)
            const button = buttonOf(field)
            tryCompare(button, "opacity", 1.0)
            mouseClick(button)
            compare(field.text, "")
            compare(field.clears, 1)
            // Empty: faded, still there, and a press does nothing.
            tryCompare(button, "opacity", 0.11)
            verify(button.visible)
            mouseClick(button)
            compare(field.clears, 1)
        }

        function test_optionalTextStoresEmptyNeverNull() {
            const field = createTemporaryObject(optionalComponent, stage)
            const button = buttonOf(field)
            tryCompare(button, "opacity", 0.11)
            mouseClick(button)
            compare(field.holder.text, null)
            compare(field.clears, 0)
            field.holder.text = "typed"
            tryCompare(button, "opacity", 1.0)
            mouseClick(button)
            verify(field.holder.text !== null)
            compare(field.holder.text, "")
            compare(field.clears, 1)
        }

        function test_floatingPlaceholderMoves() {
            const field = createTemporaryObject(floatingComponent, stage)
            let calls = []
            field.textAction = (text, value) => calls.push([text, value])
            compare(field.placeholderOffset, 0)
            field.input.forceActiveFocus()
            keyClick(Qt.Key_A)
            compare(field.placeholderOffset, -25)
            compare(field.scaleEffectValue, 0.75)
            tryCompare(field.placeholder, "shownOffset", -25)
            compare(field.placeholder.font.pixelSize, Fonts.size(Fonts.TextStyle.caption))
            compare(calls, [["a", "a"]])
            keyClick(Qt.Key_Backspace)
            compare(field.placeholderOffset, 0)
            compare(field.scaleEffectValue, 1.0)
            tryCompare(field.placeholder, "scale", 1.0)
            compare(field.placeholder.font.pixelSize, Fonts.size(Fonts.TextStyle.headline))
            compare(calls.length, 2)
        }

        function test_floatingKeepsInitialValuesUntilTheFirstChange() {
            const field = createTemporaryObject(floatingComponent, stage,
                                                { placeholderOffset: -25, scaleEffectValue: 0.75 })
            compare(field.placeholder.scale, 0.75)
            compare(field.placeholderOffset, -25)
            field.text = "x"
            field.text = ""
            compare(field.placeholderOffset, 0)
            compare(field.scaleEffectValue, 1.0)
        }

        function test_searchBarGeometryAndWrites() {
            const holder = createTemporaryObject(searchComponent, stage)
            const bar = holder.bar
            compare(bar.height, 40)
            const inner = findChild(bar, "bar")
            const origin = inner.mapToItem(holder, 0, 0)
            compare(origin.x, 16)
            compare(inner.width, holder.width - 32)
            compare(inner.height, 40)
            bar.field.forceActiveFocus()
            keyClick(Qt.Key_N)
            keyClick(Qt.Key_E)
            compare(bar.searchText, "ne")
        }

        function test_raisedPlaceholderStaysInsideTheCapsule() {
            const field = createTemporaryObject(floatingComponent, stage)
            field.text = "Anna"
            tryCompare(field.placeholder, "shownOffset", -25)
            const top = field.placeholder.y + field.placeholder.height * (1 - field.placeholder.scale) / 2
            verify(top >= 6, "placeholder top " + top + " on the border")
            verify(top + field.placeholder.height * field.placeholder.scale <= field.input.y + 2,
                   "placeholder runs into the typed text")
        }

        function test_screenshots() {
            // One form: every field 20 in from the left and 300 wide.
            const search = createTemporaryObject(searchComponent, stage, { x: 4, y: 20, width: 332 })
            const empty = createTemporaryObject(floatingComponent, stage, { y: 90 })
            const filled = createTemporaryObject(floatingComponent, stage, { y: 170 })
            filled.text = "Anna Petrova"
            const field = createTemporaryObject(clearFieldComponent, stage, { y: 250 })
            const bar = findChild(search.bar, "bar")
            compare(bar.mapToItem(stage, 0, 0).x, empty.x)
            compare(bar.width, empty.width)
            compare(field.x, empty.x)
            compare(field.width, empty.width)
            tryCompare(filled.placeholder, "shownOffset", -25)
            stage.capture(testCase, "textfields")
            search.bar.searchText = "net"
            stage.capture(testCase, "searchbar-typed")
        }
    }
}
