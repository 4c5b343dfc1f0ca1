import QtQuick
import QtQuick.Templates as T
import MivoraChat

// The bar above a navigation stack's screens: the back button while there is
// a screen to go back to, the current screen's title, and the screen's own
// items: `leading` (after the back button), `centre` (in place of the title)
// and `trailing`. A leading item that declares `availableWidth` is told the
// width it may take: the bar's, less the back button and the trailing item.
Item {
    id: bar

    property bool canGoBack
    property string title
    property Component leading
    property Component centre
    property Component trailing
    readonly property int scheme: bar.Environment.colorScheme
    // The look screens hand down (Environment.navigationBarAppearance), else
    // the one applied to every bar (NavigationBarAppearanceProxy); none: the system's.
    readonly property var appearance: bar.Environment.navigationBarAppearance !== undefined
                                      ? bar.Environment.navigationBarAppearance
                                      : NavigationBarAppearanceProxy.appearance

    signal backRequested

    // 44, or more for a taller item (a chat header with a two-line title), so
    // that no item reaches past the bar's edges. The items' own heights: an
    // emptied Loader keeps the size of the item it had.
    implicitHeight: Math.max(44, Math.ceil(Math.max(bar.itemHeight(leadingItem), bar.itemHeight(trailingItem),
                                                    bar.itemHeight(centreItem))) + 8)
    readonly property real leadingRoom: Math.max(0, bar.width - leadingItem.x - 8
                                                    - (trailingItem.item ? trailingItem.item.width + 8 : 0))

    function itemHeight(loader) {
        return loader.item ? loader.item.height : 0
    }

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
        FocusMark {
            // Within the bar's height.
            inside: true
        }
        // Space, Return and Enter: down while held, clicked once when let go.
        KeyClick {}
        contentItem: SymbolImage {
            name: "chevron.left"
            size: 22
            color: SystemPalette_.color(SystemPalette_.Role.accent, bar.scheme)
        }
        onClicked: bar.backRequested()
    }

    Loader {
        id: leadingItem
        objectName: "leadingItem"
        anchors.left: back.visible ? back.right : parent.left
        anchors.leftMargin: back.visible ? 0 : 8
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: bar.leading
        onLoaded: {
            if ("availableWidth" in leadingItem.item)
                leadingItem.item.availableWidth = Qt.binding(() => bar.leadingRoom)
        }
    }

    Loader {
        id: trailingItem
        objectName: "trailingItem"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: bar.trailing
    }

    Loader {
        id: centreItem
        objectName: "centreItem"
        anchors.centerIn: parent
        sourceComponent: bar.centre
    }

    Text {
        objectName: "title"
        visible: bar.centre === null
        anchors.centerIn: parent
        // Clear of the side items on both sides, so that it stays centred.
        width: Math.min(implicitWidth, parent.width - 2 * (Math.max((back.visible ? back.width : 0) + leadingItem.width + 8,
                                                                     trailingItem.width + 8)))
        text: bar.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: bar.appearance !== undefined ? bar.appearance.titleFont : Fonts.style(Fonts.TextStyle.headline)
        color: bar.appearance !== undefined ? bar.appearance.titleColor
                                            : SystemPalette_.color(SystemPalette_.Role.label, bar.scheme)
    }
}
