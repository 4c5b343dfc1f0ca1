import QtQuick
import QtQuick.Controls.Basic as Controls
import MivoraChat

// A grey rounded search field with a magnifying glass, 40 high and 16 in from
// its container's leading and trailing edges. Every edit is written to
// `searchText` at once; `placeholder` shows, verbatim, while it is empty.
//
//     SearchBar {
//         placeholder: "Search for tags"
//         onSearchTextChanged: filter.searchText = searchText
//     }
Item {
    id: root

    readonly property int scheme: Environment.colorScheme
    property string searchText
    property string placeholder
    readonly property alias field: field

    implicitWidth: 320
    implicitHeight: 40

    Item {
        id: bar
        objectName: "bar"

        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16

        Rectangle {
            anchors.fill: parent
            radius: 10
            // The system light grey at 0.25.
            color: Qt.rgba(2 / 3, 2 / 3, 2 / 3, 0.25)
        }

        // Around the capsule while Tab has brought the focus to the field.
        FocusMark {
            target: field
            radius: 10
        }

        Row {
            clip: true
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 15
            anchors.rightMargin: 15
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            SymbolImage {
                id: glass
                anchors.verticalCenter: parent.verticalCenter
                name: "magnifyingglass"
                color: SystemPalette_.color(SystemPalette_.Role.gray, root.scheme)
                size: Fonts.size(Fonts.TextStyle.body)
            }

            Controls.TextField {
                id: field
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - glass.width - parent.spacing
                padding: 0
                background: null
                text: root.searchText
                placeholderText: root.placeholder
                // Typed text in grey; the placeholder in the lighter placeholder colour.
                placeholderTextColor: SystemPalette_.color(SystemPalette_.Role.tertiaryLabel, root.scheme)
                color: SystemPalette_.color(SystemPalette_.Role.gray, root.scheme)
                font: Fonts.style(Fonts.TextStyle.body)
                selectByMouse: true
                onTextEdited: root.searchText = field.text
            }
        }
    }
}
