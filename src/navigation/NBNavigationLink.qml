import QtQuick
import QtQuick.Templates as T
import MivoraChat

// A button that pushes `value` onto the navigation stack around it; the page
// comes from the destination registered for the value's type. Without a value
// a tap does nothing; outside a stack a tap does nothing either (a warning is
// logged). Each tap pushes (two taps push twice, except a second tap while the
// first page still moves in). The link draws no style of its own: its label is
// `contentItem` (any item), or a text: `text` shown as written, or `titleKey`
// translated by the host's translators ("Localizable" context).
//
//     NBNavigationLink { value: session; contentItem: SessionRow { session: session } }
//     NBNavigationLink { text: "Details"; value: 42 }
T.AbstractButton {
    id: link

    property var value
    property string titleKey

    text: link.titleKey !== "" ? StandardButtons.localizedTitle(link.titleKey, "") : ""
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: link.down ? 0.6 : 1

    FocusMark {}
    // Space, Return and Enter: down while held, clicked once when let go.
    KeyClick {}

    contentItem: Text {
        text: link.text
        textFormat: Text.PlainText
        font: Fonts.style(Fonts.TextStyle.body)
        color: SystemPalette_.color(SystemPalette_.Role.accent, link.Environment.colorScheme)
    }

    onClicked: link.Navigation.append(link.value)
}
