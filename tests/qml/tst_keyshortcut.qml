import QtQuick
import QtQuick.Controls
import QtTest
import MivoraChat

// KeyShortcut acts on a key the focused item and its parents leave: a host
// item that handles the key itself keeps it.
Item {
    id: root
    width: 300
    height: 200

    Component {
        id: pageComponent
        Item {
            id: page
            property alias field: field
            property alias plain: plain
            property int activations: 0
            property int fieldKeys: 0
            anchors.fill: parent

            TextField {
                id: field
                width: 200
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_F5) {
                        page.fieldKeys += 1
                        event.accepted = true
                    }
                }
            }
            Item {
                id: plain
                y: 60
                width: 10
                height: 10
                activeFocusOnTab: true
            }
            KeyShortcut {
                sequence: "F5"
                onActivated: page.activations += 1
            }
        }
    }

    TestCase {
        name: "KeyShortcut"
        when: windowShown

        function test_focusedItemFirst_data() {
            return [
                { tag: "a host field that takes it", field: true, fieldKeys: 1, activations: 0 },
                { tag: "an item that leaves it", field: false, fieldKeys: 0, activations: 1 },
            ]
        }
        function test_focusedItemFirst(data) {
            const page = createTemporaryObject(pageComponent, root)
            ;(data.field ? page.field : page.plain).forceActiveFocus()
            keyClick(Qt.Key_F5)
            compare(page.fieldKeys, data.fieldKeys)
            compare(page.activations, data.activations)
            // Held: once. A press right after a release that came late is
            // read as a repeat: the click's release is let go well apart.
            wait(50)
            keyPress(Qt.Key_F5)
            keyPress(Qt.Key_F5, Qt.NoModifier, -1)
            keyRelease(Qt.Key_F5)
            compare(page.activations, 2 * data.activations)
        }
    }
}
