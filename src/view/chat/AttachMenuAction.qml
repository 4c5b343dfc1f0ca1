import QtQuick
import QtQuick.Templates as T
import MivoraChat

// One row of the attach menu: a centred title in the accent colour.
T.AbstractButton {
    id: row

    property string title
    property bool bold: false
    property int scheme: Ui.ColorScheme.light

    width: parent ? parent.width : implicitWidth
    implicitWidth: label.implicitWidth + 32
    implicitHeight: 56
    opacity: row.down ? 0.5 : 1

    FocusMark {
        radius: 0
    }
    // Space, Return and Enter: down while held, clicked once when let go.
    KeyClick {}

    contentItem: Text {
        id: label
        text: row.title
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font.pixelSize: Fonts.style(Fonts.TextStyle.title3).pixelSize
        font.weight: row.bold ? Font.DemiBold : Font.Normal
        color: SystemPalette_.color(SystemPalette_.Role.accent, row.scheme)
    }
}
