import QtQuick
import QtQuick.Controls.Basic as Controls
import MivoraChat

// The tag filter sheet: a search field, the offered tags as chips and the
// buttons Cancel, Clear (while something is chosen) and Apply. It works on a
// copy of the logger's selection made when it is built; only Apply writes it.
Item {
    id: root

    property LoggerViewModel viewModel
    readonly property alias filter: filter
    readonly property int scheme: Environment.colorScheme

    implicitWidth: 390
    implicitHeight: 560

    LogFilterModel {
        id: filter
        viewModel: root.viewModel
    }

    Item {
        id: bar
        width: parent.width
        height: 44

        LogBarButton {
            objectName: "cancel"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            title: LogViews.hostText("Cancel")
            onClicked: filter.cancel()
        }
        Text {
            anchors.centerIn: parent
            text: LogViews.hostText("Filter")
            textFormat: Text.PlainText
            font: Fonts.style(Fonts.TextStyle.headline)
            color: SystemPalette_.color(SystemPalette_.Role.label, root.scheme)
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5
            LogBarButton {
                objectName: "clear"
                visible: filter.hasSelection
                title: LogViews.hostText("Clear")
                onClicked: filter.clear()
            }
            LogBarButton {
                objectName: "apply"
                title: LogViews.hostText("Apply")
                onClicked: filter.apply()
            }
        }
    }

    SearchBar {
        id: search
        y: bar.height
        width: parent.width
        placeholder: "Search for tags"
        onSearchTextChanged: filter.searchText = search.searchText
    }

    Rectangle {
        id: divider
        y: search.y + search.height + 5
        width: parent.width
        height: 0.5
        color: SystemPalette_.color(SystemPalette_.Role.separator, root.scheme)
    }

    ListView {
        id: chips
        objectName: "chips"
        y: divider.y + divider.height + 5
        width: parent.width
        height: parent.height - y
        clip: true
        spacing: 8
        model: filter.displayedTags
        Controls.ScrollIndicator.vertical: Controls.ScrollIndicator {
            objectName: "chipsIndicator"
        }
        delegate: LogTagView {
            required property string modelData
            x: 16
            width: chips.width - 32
            name: modelData
            selected: filter.selectedTags.indexOf(modelData) >= 0
            onToggled: filter.toggle(modelData)
        }
    }
}
