import QtQuick
import QtQuick.Controls.Basic as Controls
import Qt5Compat.GraphicalEffects
import MivoraChat

// The log viewer: the events of one logger newest first, with its own title
// bar ("<count> <name> Events") and the buttons share, filter and layout
// switch (disabled while nothing is shown), a jump button to the oldest event
// and the tag filter sheet. Rows alternate their background by position.
//
//     LoggerView { viewModel: someLoggerViewModel }
Item {
    id: root

    property LoggerViewModel viewModel
    readonly property alias list: list
    readonly property alias filterSheet: sheet
    readonly property int scheme: Environment.colorScheme
    // Its Controls draw in the scheme's colours, also when it is shown in a popup.
    onSchemeChanged: SystemPalette_.applyControls(root, root.scheme)
    Component.onCompleted: SystemPalette_.applyControls(root, root.scheme)
    readonly property bool hasEvents: root.viewModel !== null && !root.viewModel.isEmpty

    implicitWidth: 390
    implicitHeight: 844

    // The system light grey at 0.16 over the background, as one opaque colour.
    Rectangle {
        anchors.fill: parent
        color: Qt.tint(SystemPalette_.color(SystemPalette_.Role.background, root.scheme), Qt.rgba(2 / 3, 2 / 3, 2 / 3, 0.16))
    }

    Item {
        id: titleBar
        objectName: "titleBar"
        width: parent.width
        height: 44
        z: 1

        MaterialFill {
            anchors.fill: parent
            material: Ui.Material.bar
        }
        Text {
            objectName: "title"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: toolbar.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: root.viewModel ? root.viewModel.title : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Fonts.style(Fonts.TextStyle.headline)
            color: SystemPalette_.color(SystemPalette_.Role.label, root.scheme)
        }
        Row {
            id: toolbar
            objectName: "toolbar"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            enabled: root.hasEvents

            LogBarButton {
                objectName: "share"
                symbol: "square.and.arrow.up"
                onClicked: root.viewModel.share()
            }
            LogBarButton {
                objectName: "filter"
                symbol: "line.3.horizontal.decrease.circle"
                onClicked: root.viewModel.toggleFilter()
            }
            LogBarButton {
                objectName: "layout"
                symbol: root.viewModel ? root.viewModel.layoutSymbol : ""
                onClicked: root.viewModel.toggleMinimal()
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 0.5
            color: SystemPalette_.color(SystemPalette_.Role.separator, root.scheme)
        }
    }

    Text {
        objectName: "emptyText"
        visible: !root.hasEvents
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 32)
        text: LogViews.hostText("Logs will show up here!")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font: Fonts.style(Fonts.TextStyle.largeTitle)
        color: SystemPalette_.color(SystemPalette_.Role.label, root.scheme)
    }

    ListView {
        id: list
        objectName: "events"
        visible: root.hasEvents
        anchors.fill: parent
        anchors.topMargin: titleBar.height
        clip: true
        spacing: 8
        topMargin: 1
        bottomMargin: 1
        model: root.viewModel ? root.viewModel.events : null
        reuseItems: true
        footer: Item {
            width: list.width
            height: 66
        }
        Controls.ScrollIndicator.vertical: Controls.ScrollIndicator {}

        delegate: Item {
            id: row

            required property int index
            required property date dateCreated
            required property int level
            required property color levelColor
            required property string levelEmoji
            required property string message
            required property string errorDescription
            required property string file
            required property int line
            readonly property alias event: event

            x: 1
            width: list.width - 2
            height: card.height + 8 + divider.height

            Item {
                id: card
                objectName: "card"
                width: parent.width
                height: event.implicitHeight
                readonly property int parity: row.index % 2
                readonly property color fill: LogViews.rowFill(card.parity, root.scheme)

                BorderImage {
                    visible: LogViews.shadowedRows
                    x: -LogViews.rowPatchMargin
                    y: -LogViews.rowPatchMargin
                    width: parent.width + 2 * LogViews.rowPatchMargin
                    height: parent.height + 2 * LogViews.rowPatchMargin
                    border { left: LogViews.rowPatchBorder; right: LogViews.rowPatchBorder
                             top: LogViews.rowPatchBorder; bottom: LogViews.rowPatchBorder }
                    source: visible ? LogViews.rowBackground(row.level, card.parity, root.scheme) : ""
                    cache: true
                }
                Rectangle {
                    visible: !LogViews.shadowedRows
                    anchors.fill: parent
                    radius: 6
                    color: card.fill
                }
                Item {
                    anchors.fill: parent
                    clip: true
                    LogEventView {
                        id: event
                        x: 4
                        width: parent.width - 8
                        isMinimal: root.viewModel.isMinimal
                        dateCreated: row.dateCreated
                        level: row.level
                        levelColor: row.levelColor
                        levelEmoji: row.levelEmoji
                        message: row.message
                        errorDescription: row.errorDescription
                        file: row.file
                        line: row.line
                    }
                }
            }
            Rectangle {
                id: divider
                y: card.height + 8
                width: parent.width
                height: 0.5
                color: SystemPalette_.color(SystemPalette_.Role.separator, root.scheme)
            }
        }

        CurveAnimation {
            id: jump
            target: list
            property: "contentY"
            curve: Animations.spring(0.5, 1.0)
            onFinished: list.positionViewAtEnd()
        }
    }

    // Scrolls, with a spring, to the last row: the oldest displayed event.
    function jumpToOldest() {
        if (!root.hasEvents)
            return
        const from = list.contentY
        list.positionViewAtEnd()
        const to = list.contentY
        list.contentY = from
        jump.from = from
        jump.to = to
        jump.restart()
    }

    Item {
        id: jumpButton
        objectName: "jumpButton"
        visible: root.hasEvents
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: circle.width + 24
        height: circle.height + 24

        DropShadow {
            anchors.fill: circle
            source: circle
            radius: 3
            samples: 7
            cached: true
            color: Qt.rgba(0, 0, 0, 0.33)
        }
        Item {
            id: circle
            x: 12
            y: 12
            width: arrow.width + 16
            height: arrow.height + 16
            MaterialFill {
                anchors.fill: parent
                radius: width / 2
                material: Ui.Material.ultraThin
            }
            SymbolImage {
                id: arrow
                anchors.centerIn: parent
                name: "arrow.down.circle.dotted"
                // Title font, large scale; the debug level's purple.
                size: Math.round(Fonts.size(Fonts.TextStyle.title) * 1.3)
                color: SystemPalette_.color(SystemPalette_.Role.purple, root.scheme)
            }
        }
        TapHandler {
            onTapped: root.jumpToOldest()
        }
    }

    Controls.Popup {
        id: sheet
        objectName: "filterSheet"
        parent: root
        modal: true
        focus: true
        width: root.width
        height: root.height - 40
        y: 40
        padding: 0
        closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
        Component.onCompleted: PopupInputGuard.guard(sheet)
        visible: root.viewModel !== null && root.viewModel.isPresentedFilter
        onClosed: {
            if (root.viewModel)
                root.viewModel.isPresentedFilter = false
        }
        background: Rectangle {
            radius: 10
            color: SystemPalette_.color(SystemPalette_.Role.background, root.scheme)
        }
        contentItem: Loader {
            active: sheet.visible
            sourceComponent: LogFilterView {
                viewModel: root.viewModel
            }
        }
    }
}
