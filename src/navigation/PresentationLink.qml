import QtQuick
import QtQuick.Templates as T
import MivoraChat

// A button that presents `value` through the nearest PresentationDestination
// declared for `valueType` (the exact type name) around it. Disabled while it
// has no value. When no declaration for the type is visible from the link, a
// tap prints a line that says so and presents nothing. Label as for
// NBNavigationLink: `contentItem`, `text` (as written) or `titleKey`.
//
//     PresentationLink { valueType: "Product"; value: product; text: "Details" }
T.AbstractButton {
    id: link

    property string valueType
    property var value
    property string titleKey

    enabled: link.value !== undefined && link.value !== null
    text: link.titleKey !== "" ? StandardButtons.localizedTitle(link.titleKey, "") : ""
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: link.enabled ? (link.down ? 0.5 : 1) : 0.4

    FocusMark {}
    // Space, Return and Enter: down while held, clicked once when let go.
    KeyClick {}

    contentItem: Text {
        text: link.text
        textFormat: Text.PlainText
        font: Fonts.style(Fonts.TextStyle.body)
        color: SystemPalette_.color(SystemPalette_.Role.accent, link.Environment.colorScheme)
    }

    onClicked: link.Navigation.present(link.valueType, link.value)
}
