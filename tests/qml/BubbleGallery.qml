import QtQuick
import MivoraChat
import MivoraTesting

// Every bubble look on the chat background, from tests/fixtures/bubbles.json:
// positions both ways, general, long and rich texts, statuses, a postback's stored
// caption, location, contact and product cards and each kind of server button. Neighbours are the adjacent messages of a
// section with the same direction.
Item {
    id: gallery

    readonly property var fixture: BubbleTesting.fixture()
    readonly property alias column: column
    // No neighbour.
    property chatMessage none

    // The chat keeps the light scheme whatever the system's.
    Environment.colorScheme: Ui.ColorScheme.light
    implicitWidth: gallery.columns.length * (gallery.columnWidth + 10) - 10
    // The last caption draws below its box.
    implicitHeight: column.implicitHeight + 24

    PatternBackground {}

    // Only the "Groups" section groups: "in-1", "in-2" and "in-3" are one group.
    function grouped(title, other, message) {
        return title === "Groups" && other !== undefined && other.mid.split("-")[0] === message.mid.split("-")[0]
    }

    function neighbour(messages, index, step) {
        const other = index + step
        if (other < 0 || other >= messages.length)
            return undefined
        return messages[other]
    }

    // Phone-wide columns: the sections by index, the buttons after the last.
    readonly property var columns: [[0, 1], [3], [4], [2]]
    readonly property real columnWidth: 390

    Row {
        id: column
        y: 8
        spacing: 10

        Repeater {
            model: gallery.columns

            Column {
                id: side
                required property var modelData
                required property int index
                width: gallery.columnWidth
                spacing: 8

                Repeater {
                    model: side.modelData

                    Column {
                        id: section
                        required property var modelData
                        readonly property var content: gallery.fixture.sections[modelData]
                        width: side.width
                        spacing: 8

                        Text {
                            x: 12
                            text: section.content.title
                            textFormat: Text.PlainText
                            font: Fonts.style(Fonts.TextStyle.footnote)
                            color: ChatThemeProvider.theme.messageColors.captionText
                        }

                        Repeater {
                            model: section.content.messages

                            ChatBubble {
                                required property var modelData
                                required property int index
                                readonly property var messages: section.content.messages
                                readonly property var before: gallery.neighbour(messages, index, -1)
                                readonly property var after: gallery.neighbour(messages, index, 1)
                                objectName: "bubble-" + modelData.mid
                                width: section.width
                                message: modelData
                                pre: gallery.grouped(section.content.title, before, modelData) ? before : gallery.none
                                next: gallery.grouped(section.content.title, after, modelData) ? after : gallery.none
                            }
                        }
                    }
                }

                Text {
                    x: 12
                    visible: side.index === gallery.columns.length - 1
                    text: "Buttons"
                    textFormat: Text.PlainText
                    font: Fonts.style(Fonts.TextStyle.footnote)
                    color: ChatThemeProvider.theme.messageColors.captionText
                }

                Flow {
                    x: 6
                    visible: side.index === gallery.columns.length - 1
                    width: side.width - 12
                    spacing: 3

                    Repeater {
                        model: side.index === gallery.columns.length - 1 ? gallery.fixture.buttons : []

                        RowButton {
                            required property var modelData
                            objectName: "button-" + modelData.value
                            maximumWidth: gallery.columnWidth - 12
                            type: modelData.type
                            value: modelData.value
                            caption: modelData.caption
                            urlTarget: modelData.urlTarget
                        }
                    }
                }
            }
        }
    }
}
