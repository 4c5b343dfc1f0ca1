import QtQuick
import QtQuick.Templates as T
import MivoraChat

// A button of one of the standard kinds: its title (translated by the host's
// translators in the context `bundle`, "Localizable" when empty) beside its
// symbol, with the kind's role. `title` and `symbol` replace the kind's own;
// the role always follows the kind. Destructive buttons draw in red.
//
//     StandardButton { type: Ui.StandardButtonType.delete_; onClicked: remove() }
T.Button {
    id: root

    property int type: Ui.StandardButtonType.ok
    // A title key in place of the kind's own.
    property string title
    // A symbol name in place of the kind's own.
    property string symbol
    property string bundle
    readonly property int role: StandardButtons.role(root.type)
    readonly property string titleKey: root.title.length > 0 ? root.title : StandardButtons.titleKey(root.type)
    readonly property string symbolName: root.symbol.length > 0 ? root.symbol : StandardButtons.imageName(root.type)
    readonly property int scheme: Environment.colorScheme

    text: StandardButtons.localizedTitle(root.titleKey, root.bundle)
    padding: 8
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: root.down ? 0.6 : (root.enabled ? 1.0 : 0.4)

    contentItem: SymbolLabel {
        text: root.text
        symbol: root.symbolName
        color: root.role === StandardButtons.ButtonRole.destructive ? SystemPalette_.color(SystemPalette_.Role.red, root.scheme)
                                                    : SystemPalette_.color(SystemPalette_.Role.accent, root.scheme)
        font: Fonts.style(Fonts.TextStyle.body)
    }
}
