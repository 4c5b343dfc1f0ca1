import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import MivoraChat

// One log event as a small translucent card that clears `event` 4.2 s after
// it comes on screen; nothing (and no timer) while `event` is null. The
// message is looked up in the library's string tables, its inline Markdown
// shown with every other character escaped, and it can be selected.
//
//     LogPopup { id: popup; width: 360 }
//     ... popup.event = someEvent
Item {
    id: root

    property alias event: controller.event
    readonly property alias controller: controller
    readonly property alias card: loader.item
    readonly property int scheme: Environment.colorScheme

    implicitWidth: 360
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    LogPopupController {
        id: controller
    }

    Loader {
        id: loader
        width: root.width
        active: controller.shown
        sourceComponent: cardComponent
    }

    Component {
        id: cardComponent

        Item {
            id: card

            readonly property alias header: header
            readonly property alias messageText: messageText

            // The card's shape: the outline, background and clip of all inside.
            readonly property real radius: 12

            implicitHeight: column.implicitHeight + 16
            Appear.onAppeared: controller.cardAppeared()
            layer.enabled: true
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: card.width
                    height: card.height
                    radius: card.radius
                }
            }

            MaterialFill {
                anchors.fill: parent
                radius: card.radius
                material: Ui.Material.ultraThin
                clip: true
            }

            Column {
                id: column
                x: 12
                y: 8
                width: parent.width - 24
                spacing: 12

                RowLayout {
                    id: header
                    objectName: "header"
                    width: parent.width
                    spacing: 8

                    readonly property font headerFont: Fonts.system(Fonts.TextStyle.caption2, Fonts.Design.monospaced,
                                                                    Fonts.Weight.regular)
                    readonly property color textColor: SystemPalette_.color(SystemPalette_.Role.label, root.scheme)

                    SymbolImage {
                        name: controller.levelEmoji
                        color: controller.levelColor.a > 0
                            ? controller.levelColor : SystemPalette_.color(SystemPalette_.Role.secondaryLabel, root.scheme)
                        size: Math.round(header.headerFont.pixelSize * 1.3)
                    }
                    // The line loses its start first.
                    Text {
                        objectName: "level"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        text: controller.levelDescription
                        textFormat: Text.PlainText
                        elide: Text.ElideLeft
                        maximumLineCount: 1
                        font: header.headerFont
                        color: header.textColor
                    }
                    Text {
                        objectName: "date"
                        text: controller.relativeDate
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        font: header.headerFont
                        color: header.textColor
                    }
                    Text {
                        objectName: "alarm"
                        visible: controller.hasError
                        text: "\u{1F6A8}"
                        textFormat: Text.PlainText
                        font: header.headerFont
                    }
                }

                // The message on a tint 9 beyond it, the block 8 wider than the column.
                Item {
                    width: parent.width
                    height: messageText.height - 2

                    Rectangle {
                        objectName: "tint"
                        x: messageText.x - 8
                        y: -9
                        width: messageText.width + 16
                        height: messageText.height + 16
                        color: controller.levelColor
                        opacity: 0.0666
                    }

                    TextEdit {
                        id: messageText
                        objectName: "message"
                        x: -4
                        y: -1
                        width: parent.width + 8
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.RichText
                        text: controller.messageHtml
                        wrapMode: TextEdit.Wrap
                        font: Fonts.system(Fonts.TextStyle.footnote, Fonts.Design.monospaced, Fonts.Weight.thin)
                        color: header.textColor
                    }
                }
            }

            // The outline in the level's colour: a hairline, drawn one pixel wide at 0.42.
            Rectangle {
                anchors.fill: parent
                radius: card.radius
                color: "transparent"
                border.width: 1
                border.color: controller.levelColor
                opacity: 0.42
            }
        }
    }
}
