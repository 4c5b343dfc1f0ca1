import QtQuick
import MivoraChat

// One recorded log event as a row: the full layout (file and line, date, a
// rule in the level's colour, the message on a faint tint of it, the error)
// or the minimal one (time since the event and the message). Message and
// file are plain text; only "line: N" is bold. The minimal layout's offset
// follows SecondClock. Read-only: no taps, no state.
Item {
    id: root

    property bool isMinimal: false
    property date dateCreated
    property int level: 0
    property color levelColor: "transparent"
    property string levelEmoji
    property string message
    property string errorDescription
    property string file
    property int line: 0

    readonly property bool hasError: root.errorDescription !== ""
    readonly property int scheme: Environment.colorScheme
    readonly property color labelColor: SystemPalette_.color(SystemPalette_.Role.label, root.scheme)
    // Trace's colour is clear: its symbol takes the secondary label colour.
    readonly property color symbolColor: root.levelColor.a > 0
        ? root.levelColor : SystemPalette_.color(SystemPalette_.Role.secondaryLabel, root.scheme)
    readonly property Item messageText: loader.item ? loader.item.messageText : null

    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Loader {
        id: loader
        width: root.width
        sourceComponent: root.isMinimal ? minimalLayout : fullLayout
    }

    Component {
        id: minimalLayout

        Item {
            readonly property alias messageText: minimalMessage

            implicitHeight: minimalColumn.implicitHeight + 2 * 16

            Column {
                id: minimalColumn
                x: 4
                y: 16
                width: parent.width - 4
                spacing: 2

                Text {
                    objectName: "offset"
                    text: LogViews.relative(root.dateCreated, SecondClock.now)
                    textFormat: Text.PlainText
                    font: Fonts.system(Fonts.TextStyle.caption, Fonts.Design.monospaced, Fonts.Weight.regular)
                    color: root.labelColor
                }

                LogMessageText {
                    id: minimalMessage
                    width: parent.width
                    symbol: root.levelEmoji
                    symbolColor: root.symbolColor
                    separator: " \u25B8: "
                    message: root.message
                    color: root.labelColor
                    font: Fonts.system(Fonts.TextStyle.footnote, Fonts.Design.monospaced, Fonts.Weight.light)
                }
            }
        }
    }

    Component {
        id: fullLayout

        Item {
            readonly property alias messageText: fullMessage
            readonly property alias header: header

            implicitHeight: fullColumn.implicitHeight + 16

            Column {
                id: fullColumn
                x: 8
                y: 8
                width: parent.width - 16
                spacing: 8

                // One line: the file loses its start first; line, date and alarm stay.
                Item {
                    id: header
                    objectName: "header"
                    width: parent.width
                    // The alarm's emoji stands taller than the text: the header makes room for it.
                    height: Math.max(calendar.height, date.height, alarm.visible ? alarm.height : 0)

                    readonly property font headerFont: Fonts.system(Fonts.TextStyle.caption2, Fonts.Design.monospaced,
                                                                    Fonts.Weight.regular)

                    SymbolImage {
                        id: calendar
                        anchors.verticalCenter: parent.verticalCenter
                        name: "calendar.day.timeline.left"
                        color: root.labelColor
                        size: Math.round(header.headerFont.pixelSize * 1.3)
                    }
                    Text {
                        objectName: "file"
                        anchors.left: calendar.right
                        anchors.leftMargin: 8
                        anchors.right: line.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.file
                        textFormat: Text.PlainText
                        elide: Text.ElideLeft
                        maximumLineCount: 1
                        font: header.headerFont
                        color: root.labelColor
                    }
                    Text {
                        id: line
                        objectName: "line"
                        anchors.right: date.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: " @ <b>line: " + root.line + "</b>"
                        textFormat: Text.StyledText
                        maximumLineCount: 1
                        font: header.headerFont
                        color: root.labelColor
                    }
                    Text {
                        id: date
                        objectName: "date"
                        anchors.right: alarm.visible ? alarm.left : parent.right
                        anchors.rightMargin: alarm.visible ? 8 : 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: LogViews.fullDate(root.dateCreated)
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        font: header.headerFont
                        color: root.labelColor
                    }
                    Text {
                        id: alarm
                        objectName: "alarm"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.hasError
                        text: "\u{1F6A8}"
                        textFormat: Text.PlainText
                        font: header.headerFont
                    }
                }

                // The rule: a divider on the level's colour.
                Rectangle {
                    objectName: "rule"
                    width: parent.width
                    height: 0.66
                    radius: 100
                    color: root.levelColor
                    Rectangle {
                        anchors.fill: parent
                        color: SystemPalette_.color(SystemPalette_.Role.separator, root.scheme)
                        opacity: 0.5
                    }
                }

                // The message on a tint 8 beyond it; the block is 6 wider than the column.
                Item {
                    width: parent.width
                    height: fullMessage.height

                    Rectangle {
                        objectName: "tint"
                        x: fullMessage.x - 8
                        y: -8
                        width: fullMessage.width + 16
                        height: fullMessage.height + 16
                        color: root.levelColor
                        opacity: 0.0666
                    }

                    LogMessageText {
                        id: fullMessage
                        x: -3
                        width: parent.width + 6
                        symbol: root.levelEmoji
                        symbolColor: root.symbolColor
                        separator: "\u25B8 "
                        message: root.message
                        color: root.labelColor
                        font: Fonts.system(Fonts.TextStyle.footnote, Fonts.Design.monospaced, Fonts.Weight.thin)
                    }
                }

                Rectangle {
                    visible: root.hasError
                    width: parent.width
                    height: 0.5
                    color: SystemPalette_.color(SystemPalette_.Role.separator, root.scheme)
                }

                Text {
                    objectName: "error"
                    visible: root.hasError
                    width: parent.width
                    text: "\u{1F6A8}" + root.errorDescription
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: root.labelColor
                }
            }
        }
    }
}
