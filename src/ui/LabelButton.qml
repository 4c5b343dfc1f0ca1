import QtQuick
import QtQuick.Templates as T
import MivoraChat

// A button labelled with a translated title beside a symbol, or beside an
// image of the caller's: the title key is translated by the host's
// translators in the context `bundle` ("Localizable" when empty), else by the
// library's own tables. Destructive buttons draw in red.
//
//     LabelButton { titleKey: "Button.Add"; symbolName: "plus"; onClicked: add() }
//     LabelButton { titleKey: "Share"; image: "qrc:/app/share.svg"; onClicked: share() }
T.Button {
    id: root

    property string titleKey
    property string symbolName
    // An image drawn in place of the symbol; an http(s) one is fetched by the
    // library, within its limits (WebImages).
    property url image
    property string bundle
    // A StandardButtons.ButtonRole; none by default.
    property int role: StandardButtons.ButtonRole.none
    readonly property int scheme: Environment.colorScheme
    // The title's and symbol's colour: red for a destructive button, else the accent.
    property color tint: root.role === StandardButtons.ButtonRole.destructive
                         ? SystemPalette_.color(SystemPalette_.Role.red, root.scheme)
                         : SystemPalette_.color(SystemPalette_.Role.accent, root.scheme)

    text: StandardButtons.localizedTitle(root.titleKey, root.bundle)
    padding: 8
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: root.down ? 0.6 : (root.enabled ? 1.0 : 0.4)

    FocusMark {}
    // Space, Return and Enter: down while held, clicked once when let go.
    KeyClick {}

    contentItem: SymbolLabel {
        text: root.text
        symbol: root.symbolName
        image: root.image
        color: root.tint
        font: Fonts.style(Fonts.TextStyle.body)
    }
}
