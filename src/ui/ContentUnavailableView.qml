import QtQuick
import QtQuick.Layouts
import MivoraChat

// The empty state: a large picture (a symbol, or an image of the caller's), a
// title, a message, the caller's own content and, when `action` is given, a
// button in the refresh style. Texts are shown exactly as given (plain text).
// The button's title is a translation key of the host's translators (context
// "Localizable"). Only the button lights up under the pointer, and only while
// it takes presses.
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
    // An image of the caller's, drawn in place of the symbol; an http(s) one
    // is fetched by the library, within its limits (WebImages).
    property url image
    // The texts' design: monospaced unless given (Fonts.Design.default_ for the
    // text font).
    property int design: Fonts.Design.monospaced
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

    // The room a text has across.
    readonly property real textRoom: Math.max(root.width - 2 * root.padding, 0)

    // The message stays in the column when empty (a gap of twice the spacing
    // between the title and what follows); the content counts once it has items.
    ColumnLayout {
        id: column
        anchors.centerIn: parent
        spacing: 16

        Item {
            id: picture
            objectName: "picture"
            Layout.alignment: Qt.AlignHCenter
            readonly property int size: Math.round(Fonts.size(Fonts.TextStyle.largeTitle) * 1.3)
            visible: root.image.toString().length > 0 || root.symbol.length > 0
            implicitWidth: root.image.toString().length > 0 ? photo.implicitWidth : symbolImage.implicitWidth
            implicitHeight: picture.size

            SymbolImage {
                id: symbolImage
                anchors.centerIn: parent
                name: root.symbol
                visible: root.image.toString().length === 0
                // Large title, large scale.
                size: picture.size
                color: SystemPalette_.primary(root.scheme)
                opacity: 0.85
            }

            Image {
                id: photo
                objectName: "image"
                anchors.centerIn: parent
                source: WebImages.source(root.image)
                visible: root.image.toString().length > 0
                height: picture.size
                sourceSize.height: picture.size
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
        }

        Text {
            id: titleText
            // A wrapped title: its lines at the leading edge, the block centred
            // (as wide as its widest line).
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: root.textRoom > 0
                                   ? Math.min(implicitWidth, Fonts.wrappedWidth(text, root.textRoom, font, false))
                                   : implicitWidth
            text: root.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font: Fonts.system(Fonts.TextStyle.title, root.design, Fonts.Weight.bold)
            color: SystemPalette_.primary(root.scheme)
        }

        Text {
            id: messageText
            objectName: "message"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: root.textRoom > 0 ? Math.min(implicitWidth, root.textRoom) : implicitWidth
            Layout.preferredHeight: root.message.length > 0 ? implicitHeight : 0
            text: root.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Fonts.system(Fonts.TextStyle.subheadline, root.design, Fonts.Weight.bold)
            color: root.messageColor
        }

        Item {
            id: extra
            Layout.alignment: Qt.AlignHCenter
            visible: extra.children.length > 0
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }

        Loader {
            id: buttonLoader
            Layout.alignment: Qt.AlignHCenter
            active: root.action !== null && root.action !== undefined
            visible: buttonLoader.active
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
                    font: Fonts.system(Fonts.TextStyle.subheadline, root.design, Fonts.Weight.bold)
                }
                buttonStyle: Component {
                    RefreshButtonStyle {}
                }
            }

            HoverHandler {
                id: buttonHover
                enabled: buttonLoader.active
            }

            // The pointer's highlight over the button's capsule, while it takes
            // presses (not while its action runs).
            Rectangle {
                objectName: "actionHover"
                readonly property bool hovered: buttonHover.hovered && buttonLoader.item !== null
                                                && buttonLoader.item.button.enabled
                anchors.fill: parent
                anchors.margins: 12
                z: -1
                radius: height / 2
                color: SystemPalette_.color(SystemPalette_.Role.fill, root.scheme)
                visible: hovered
            }
        }
    }
}
