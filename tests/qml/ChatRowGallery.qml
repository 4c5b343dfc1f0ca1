import QtQuick
import MivoraChat
import MivoraTesting

// The chat screen's own rows on the chat background, from tests/fixtures/bubbles.json:
// typing indicators, the status row of every system-event kind and the
// continue-in-messenger button, forms empty, invalid and sent, and the loading
// skeleton. prepare() brings the forms into their states.
Item {
    id: gallery

    readonly property var fixture: BubbleTesting.rowFixture()
    readonly property real columnWidth: 390
    readonly property alias typingRows: typingRows
    readonly property alias eventRows: eventRows
    readonly property alias formRows: formRows
    readonly property alias skeleton: skeleton

    // The chat keeps the light scheme whatever the system's.
    Environment.colorScheme: Ui.ColorScheme.light
    implicitWidth: 3 * gallery.columnWidth + 20
    implicitHeight: Math.max(left.implicitHeight, middle.implicitHeight, skeleton.implicitHeight) + 24

    // The invalid form checked once focus left it; the sent one confirmed.
    function prepare() {
        formRows.itemAt(1).controller.focusLeft()
        BubbleTesting.sendPostback("gallery.form.sent")
    }

    PatternBackground {}

    BubbleStateStore {
        id: bubbleState
    }

    Component {
        id: sectionTitle
        Text {
            property string title
            x: 12
            text: title
            textFormat: Text.PlainText
            font: Fonts.style(Fonts.TextStyle.footnote)
            color: ChatThemeProvider.theme.messageColors.captionText
        }
    }

    Row {
        y: 8
        spacing: 10

        Column {
            id: left
            width: gallery.columnWidth
            spacing: 8

            Loader { sourceComponent: sectionTitle; onLoaded: item.title = "Typing" }

            Repeater {
                id: typingRows
                model: gallery.fixture.typing

                TypingRaw {
                    id: typingRow
                    required property var modelData
                    width: gallery.columnWidth
                    chatModel: QtObject {
                        property var typingEvent: typingRow.modelData
                        function clearTypingEvent() {}
                    }
                }
            }

            Loader { sourceComponent: sectionTitle; onLoaded: item.title = "Events" }

            Repeater {
                id: eventRows
                model: gallery.fixture.events

                EventBubble {
                    required property var modelData
                    objectName: "event-" + modelData.mid
                    width: gallery.columnWidth
                    message: modelData
                }
            }
        }

        Column {
            id: middle
            width: gallery.columnWidth
            spacing: 0

            Loader { sourceComponent: sectionTitle; onLoaded: item.title = "Forms" }

            Repeater {
                id: formRows
                model: gallery.fixture.forms

                FormBubble {
                    required property var modelData
                    objectName: "form-" + modelData.mid
                    width: gallery.columnWidth
                    message: modelData
                    stateStore: bubbleState
                }
            }
        }

        Column {
            width: gallery.columnWidth
            spacing: 8

            Loader { sourceComponent: sectionTitle; onLoaded: item.title = "Loading" }

            PlaceholderView {
                id: skeleton
                width: gallery.columnWidth
            }
        }
    }
}
