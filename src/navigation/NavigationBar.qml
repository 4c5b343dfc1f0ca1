import QtQuick
import QtQuick.Templates as T
import MivoraChat

// The bar above a navigation stack's screens: the back button while there is
// a screen to go back to, and the current screen's title.
Item {
    id: bar

    property bool canGoBack
    property string title
    readonly property int scheme: bar.Environment.colorScheme
    // The look screens hand down (Environment.navigationBarAppearance); none: the system's.
    readonly property var appearance: bar.Environment.navigationBarAppearance

    signal backRequested

    implicitHeight: 44

    MaterialFill {
        anchors.fill: parent
        material: Ui.Material.bar
        blurStyle: bar.appearance !== undefined ? bar.appearance.blurStyle : -1
    }

    // The hairline under the bar, a whole pixel high so that it is not smeared away.
    Rectangle {
        objectName: "hairline"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: bar.appearance !== undefined ? bar.appearance.hairlineColor
                                            : SystemPalette_.color(SystemPalette_.Role.separator, bar.scheme)
    }

    T.AbstractButton {
        id: back
        objectName: "backButton"
        visible: bar.canGoBack
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 8
        rightPadding: 8
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: bar.implicitHeight
        opacity: back.down ? 0.5 : 1
        Accessible.name: "Back"
        contentItem: SymbolImage {
            name: "chevron.left"
            size: 22
            color: SystemPalette_.color(SystemPalette_.Role.accent, bar.scheme)
        }
        onClicked: bar.backRequested()
    }

    Text {
        objectName: "title"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 2 * (back.width + 8))
        text: bar.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: bar.appearance !== undefined ? bar.appearance.titleFont : Fonts.style(Fonts.TextStyle.headline)
        color: bar.appearance !== undefined ? bar.appearance.titleColor
                                            : SystemPalette_.color(SystemPalette_.Role.label, bar.scheme)
    }
}
