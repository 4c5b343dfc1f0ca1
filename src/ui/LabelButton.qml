import QtQuick
import QtQuick.Templates as T
import MivoraChat

// A button labelled with a translated title beside a symbol: the title key is
// translated by the host's translators in the context `bundle` ("Localizable"
// when empty), else by the library's own tables. Destructive buttons draw in red.
//
//     LabelButton { titleKey: "Button.Add"; symbolName: "plus"; onClicked: add() }
T.Button {
    id: root

    property string titleKey
    property string symbolName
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
        color: root.tint
        font: Fonts.style(Fonts.TextStyle.body)
    }
}
