import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Templates as T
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
    // The primary colour; the text's on a fill of that same colour (a host's theme).
    readonly property color accent: ChatThemeProvider.accentOn(root.primary, background.fillColor, root.textColor)
    // The caption colour, or the text's softened on a fill of about that colour.
    readonly property color secondary: ChatThemeProvider.accentOn(root.colors.captionText, background.fillColor,
                                                                  Qt.rgba(root.textColor.r, root.textColor.g, root.textColor.b, 0.7))
    readonly property bool isInbound: root.direction === ChatBubbleShape.Direction.inbound
    // The text colour of the card's direction, as the text row's: readable on its fill.
    readonly property color textColor: root.direction === ChatBubbleShape.Direction.outbound
                                       ? root.colors.inboundText : root.colors.outboundText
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
                color: root.textColor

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
                    color: root.textColor
                }
                SymbolImage {
                    id: minus
                    anchors.verticalCenter: parent.verticalCenter
                    name: "minus"
                    size: Fonts.size(Fonts.TextStyle.subheadline)
                    color: root.secondary
                }
                Text {
                    id: hintText
                    objectName: "hint"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, Math.min(Math.ceil(implicitWidth), content.available - coordinates.width - minus.width - 6))
                    // No line limit: a narrow card wraps the hint rather than cut it.
                    wrapMode: Text.Wrap
                    text: logic.hint
                    textFormat: Text.PlainText
                    font: Fonts.system(Fonts.TextStyle.subheadline, Fonts.Design.default_, Fonts.Weight.medium)
                    color: root.accent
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
                objectName: "pinSymbol"
                name: "mappin.and.ellipse"
                size: Fonts.size(Fonts.TextStyle.title2)
                color: root.accent
                hierarchical: true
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
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: logic.locationDescription
        onClicked: root.toggleOpener()

        FocusMark {
            radius: 16
        }
        // Space, Return and Enter open it once when let go.
        KeyClick {
            onClicked: root.toggleOpener()
        }
    }

    function toggleOpener() {
        logic.showLocationOpener = !logic.showLocationOpener
        if (logic.showLocationOpener)
            menu.popup(root, (root.width - menu.width) / 2, root.menuY())
    }

    // The menu's top in the card: under it, or above it where the window has
    // no room below but more above (never over the card itself).
    function menuY() {
        const top = root.mapToItem(null, 0, 0).y
        const below = (root.Window.window ? root.Window.height : top + root.height) - top - root.height
        return below >= menu.height || below >= top ? root.height : -menu.height
    }

    // One map app's action; its title may hold U+F8FF, drawn as the logo.
    component MapAction: Basic.MenuItem {
        id: action
        required property int app
        objectName: "mapAction" + action.app
        text: logic.mapActionTitles[action.app]
        Accessible.name: action.contentItem ? action.contentItem.spokenText : action.text
        contentItem: SymbolText {
            text: action.text
            font: action.font
            color: action.palette.windowText
        }
        onTriggered: logic.openMap(action.app, root)
        // Space, Return and Enter: down while held, clicked once when let go.
        KeyClick {}
    }

    // Under the card (above it near the window's bottom), centred, and no wider:
    // it stays within the attachment column.
    Basic.Menu {
        id: menu
        objectName: "mapMenu"
        width: Math.min(implicitWidth, root.width)
        // Modal, over a clear dimmer: a press outside closes it and reaches
        // nothing else.
        modal: true
        dim: true
        T.Overlay.modal: Item {}
        onClosed: logic.showLocationOpener = false
        // Registered as it first shows: one of these waits in every row.
        onAboutToShow: PopupInputGuard.guard(menu)

        MapAction {
            app: 0
        }
        MapAction {
            app: 1
        }
        MapAction {
            app: 2
        }
        MapAction {
            app: 3
        }
        Basic.MenuSeparator {}
        Basic.MenuItem {
            objectName: "cancelAction"
            text: StandardButtons.localizedTitle(StandardButtons.titleKey(Ui.StandardButtonType.cancel))
            font.weight: Font.DemiBold
            onTriggered: menu.close()
            KeyClick {}
        }
    }
}
