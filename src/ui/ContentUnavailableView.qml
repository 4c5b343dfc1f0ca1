import QtQuick
import MivoraChat

// The empty state: a large symbol, a title, a message, the caller's own content
// and, when `action` is given, a button in the refresh style. Texts are shown
// exactly as given (plain text). The button's title is a translation key of
// the host's translators (context "Localizable").
//
//     ContentUnavailableView {
//         title: "Nothing here"; symbol: "tray"; message: "No chats yet"
//         action: function () { return client.reload() }
//     }
Item {
    id: root

    property string title
    property string message
    // A symbol name.
    property string symbol
    // The message's colour: the secondary colour unless given.
    property color messageColor: SystemPalette_.secondary(root.scheme)
    property string actionTitle: "Retry"
    property string actionSymbol: "arrow.clockwise"
    // Runs on a tap of the button (may return a promise); null: no button.
    property var action: null
    // Extra items under the message.
    default property alias content: extra.data
    readonly property alias actionButton: buttonLoader.item

    readonly property int scheme: Environment.colorScheme

    implicitWidth: column.implicitWidth + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding
    property real padding: 16

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 16

        SymbolImage {
            id: picture
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.symbol
            visible: root.symbol.length > 0
            // Large title, large scale.
            size: Math.round(Fonts.size(Fonts.TextStyle.largeTitle) * 1.3)
            color: SystemPalette_.primary(root.scheme)
            opacity: 0.85
        }

        Text {
            id: titleText
            anchors.horizontalCenter: parent.horizontalCenter
            // Wraps inside the view rather than running past its edges.
            width: Math.min(implicitWidth, Math.max(root.width - 2 * root.padding, 0) || implicitWidth)
            text: root.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Fonts.system(Fonts.TextStyle.title, Fonts.Design.monospaced, Fonts.Weight.bold)
            color: SystemPalette_.primary(root.scheme)
        }

        Text {
            id: messageText
            objectName: "message"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, Math.max(root.width - 2 * root.padding, 0) || implicitWidth)
            text: root.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Fonts.system(Fonts.TextStyle.subheadline, Fonts.Design.monospaced, Fonts.Weight.bold)
            color: root.messageColor

            HighlightEffect {}
        }

        Item {
            id: extra
            anchors.horizontalCenter: parent.horizontalCenter
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            width: implicitWidth
            height: implicitHeight
        }

        Loader {
            id: buttonLoader
            anchors.horizontalCenter: parent.horizontalCenter
            active: root.action !== null && root.action !== undefined
            sourceComponent: AsyncButton {
                padding: 16
                clip: true
                action: function (task) {
                    return root.action(task)
                }
                label: SymbolLabel {
                    leftPadding: 16
                    rightPadding: 16
                    text: StandardButtons.localizedTitle(root.actionTitle)
                    symbol: root.actionSymbol
                    color: SystemPalette_.primary(root.scheme)
                    font: Fonts.system(Fonts.TextStyle.subheadline, Fonts.Design.monospaced, Fonts.Weight.bold)
                }
                buttonStyle: Component {
                    RefreshButtonStyle {}
                }
            }
        }
    }
}
