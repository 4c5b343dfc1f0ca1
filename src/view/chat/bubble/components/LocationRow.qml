import QtQuick
import QtQuick.Controls.Basic as Basic
import MivoraChat

// One location entry: a card on the last-of-group background with the place's
// description (at most 4 lines), its coordinates with "Показать на карте" and a
// pin. A tap opens a menu of four map apps and a cancel; the chosen app's link
// opens through Environment.openUrl. Nothing at all without "lat" and "long".
//     LocationRow { attachment: slot.attachment; rowState: root.rowState }
Item {
    id: root

    property attachmentRef attachment
    property AttachmentRowState rowState
    readonly property int direction: root.rowState ? root.rowState.direction : ChatBubbleShape.Direction.inbound
    readonly property alias logic: logic
    readonly property alias menu: menu
    readonly property alias background: background
    readonly property alias descriptionLabel: description
    readonly property var colors: ChatThemeProvider.theme.messageColors
    readonly property color primary: ChatThemeProvider.theme.generalColors.primaryColor
    readonly property bool isInbound: root.direction === ChatBubbleShape.Direction.inbound
    readonly property real leadingPadding: root.isInbound ? 12 : 18
    readonly property real trailingPadding: root.isInbound ? 24 : 12
    readonly property real inset: background.horizontalInset

    visible: logic.isShown
    // From the texts' natural widths: the wrapped text's width follows the row's.
    implicitWidth: logic.isShown ? Math.ceil(Math.max(description.implicitWidth, coordinates.implicitWidth + minus.width + hintText.implicitWidth + 6)) + content.spacing
                                   + pin.width + root.leadingPadding + root.trailingPadding + 2 * root.inset : 0
    implicitHeight: logic.isShown ? Math.ceil(content.implicitHeight) + 12 : 0

    LocationRowModel {
        id: logic
        attachment: root.attachment
        rowState: root.rowState
    }

    Component.onCompleted: {
        logic.appeared()
        logic.loadLocationDescription()
    }

    BubbleBackground {
        id: background
        anchors.fill: parent
        visible: logic.isShown
        direction: root.direction
        pre: true
        next: false
        fillColor: root.isInbound ? root.colors.inboundBackground : root.colors.outboundBackground
        strokeColor: root.colors.borderStroke
    }

    Row {
        id: content
        objectName: "content"
        visible: logic.isShown
        x: root.inset + root.leadingPadding
        y: 6
        spacing: 12
        readonly property real available: Math.max(0, root.width - 2 * root.inset - root.leadingPadding
                                                     - root.trailingPadding - pin.width - content.spacing)

        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Text {
                id: description
                objectName: "description"
                width: Math.min(Math.ceil(description.implicitWidth), content.available)
                text: logic.locationDescription
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                font: Fonts.system(Fonts.TextStyle.headline, Fonts.Design.default_, Fonts.Weight.regular)
                color: root.colors.outboundText

                CurveAnimation {
                    id: replaced
                    target: description
                    property: "opacity"
                    from: 0
                    to: 1
                    curve: Animations.spring(0.5, 0.7)
                }
            }

            Row {
                id: coordinatesLine
                spacing: 3

                Text {
                    id: coordinates
                    objectName: "coordinates"
                    anchors.verticalCenter: parent.verticalCenter
                    text: logic.coordinatesText
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    font: Fonts.system(Fonts.TextStyle.subheadline, Fonts.Design.default_, Fonts.Weight.light)
                    color: root.colors.outboundText
                }
                SymbolImage {
                    id: minus
                    anchors.verticalCenter: parent.verticalCenter
                    name: "minus"
                    size: Fonts.size(Fonts.TextStyle.subheadline)
                    color: root.colors.captionText
                }
                Text {
                    id: hintText
                    objectName: "hint"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, Math.min(Math.ceil(implicitWidth), content.available - coordinates.width - minus.width - 6))
                    elide: Text.ElideRight
                    text: logic.hint
                    textFormat: Text.PlainText
                    font: Fonts.system(Fonts.TextStyle.subheadline, Fonts.Design.default_, Fonts.Weight.medium)
                    color: root.primary
                }
            }
        }

        Item {
            id: pin
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: symbol.width + 12
            implicitHeight: symbol.height

            SymbolImage {
                id: symbol
                x: 6
                name: "mappin.and.ellipse"
                size: Fonts.size(Fonts.TextStyle.title2)
                color: root.primary
            }
        }
    }

    Connections {
        target: logic
        function onDescriptionReplaced() {
            replaced.restart()
        }
    }

    MouseArea {
        objectName: "card"
        anchors.fill: parent
        enabled: logic.isShown
        Accessible.role: Accessible.Button
        Accessible.name: logic.locationDescription
        onClicked: {
            logic.showLocationOpener = !logic.showLocationOpener
            if (logic.showLocationOpener)
                menu.popup(root, root.width / 2, root.height)
        }
    }

    Basic.Menu {
        id: menu
        objectName: "mapMenu"
        onClosed: logic.showLocationOpener = false

        Basic.MenuItem {
            objectName: "mapAction0"
            text: logic.mapActionTitles[0]
            onTriggered: logic.openMap(0, root)
        }
        Basic.MenuItem {
            objectName: "mapAction1"
            text: logic.mapActionTitles[1]
            onTriggered: logic.openMap(1, root)
        }
        Basic.MenuItem {
            objectName: "mapAction2"
            text: logic.mapActionTitles[2]
            onTriggered: logic.openMap(2, root)
        }
        Basic.MenuItem {
            objectName: "mapAction3"
            text: logic.mapActionTitles[3]
            onTriggered: logic.openMap(3, root)
        }
        Basic.MenuSeparator {}
        Basic.MenuItem {
            objectName: "cancelAction"
            text: StandardButtons.localizedTitle(StandardButtons.titleKey(Ui.StandardButtonType.cancel))
            font.weight: Font.DemiBold
            onTriggered: menu.close()
        }
    }
}
