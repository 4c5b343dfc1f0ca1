import QtQuick
import MivoraChat

// A button of one of the standard kinds: its title (translated by the host's
// translators in the context `bundle`, "Localizable" when empty, else by the
// library's own tables) beside its symbol, with the kind's role. `title` and
// `symbol` replace the kind's own, and `image` (LabelButton's) draws in place
// of the symbol; the role always follows the kind. Destructive buttons draw in red.
//
//     StandardButton { type: Ui.StandardButtonType.delete_; onClicked: remove() }
LabelButton {
    id: root

    property int type: Ui.StandardButtonType.ok
    // A title key in place of the kind's own.
    property string title
    // A symbol name in place of the kind's own.
    property string symbol

    role: StandardButtons.role(root.type)
    titleKey: root.title.length > 0 ? root.title : StandardButtons.titleKey(root.type)
    symbolName: root.symbol.length > 0 ? root.symbol : StandardButtons.imageName(root.type)
}
