import QtQuick
import MivoraChat

// A centred capsule with one system text, shown verbatim (no Markdown, no
// lookup) and centred when it wraps, with the capsule text's faint shadow. The
// font is the caller's (the body style unless set). The capsule's
// material is the light chrome in the dark scheme and the dark chrome in the
// light one, tinted with the theme's button colour. Give it the list's width.
//     StatusRow { width: list.width; text: "Conversation ended" }
Item {
    id: root

    property string text
    property alias font: label.font
    readonly property alias label: label
    readonly property alias capsule: capsule
    readonly property int scheme: root.Environment.colorScheme
    readonly property color buttonColor: ChatThemeProvider.theme.messageColors.buttonColor
    // The material's blur style: 15 in the dark scheme, 20 in the light one.
    readonly property int blurStyle: root.scheme === Ui.ColorScheme.dark ? 15 : 20

    implicitWidth: capsule.width
    implicitHeight: capsule.height

    Item {
        id: capsule
        objectName: "statusCapsule"
        readonly property real maximumTextWidth: Math.max(0, (root.width > 0 ? root.width : Infinity) - 24)
        anchors.horizontalCenter: parent.horizontalCenter
        // A wrapped text takes the width of its widest line.
        width: (label.implicitWidth <= capsule.maximumTextWidth ? Math.ceil(label.implicitWidth)
                : Fonts.wrappedWidth(root.text, capsule.maximumTextWidth, label.font, false)) + 24
        height: Math.max(20, Math.ceil(label.implicitHeight) + 6)

        MaterialBackground {
            blurStyle: root.blurStyle
            blur: 1
            radius: height / 2
            fill: Qt.rgba(root.buttonColor.r, root.buttonColor.g, root.buttonColor.b, 0.3)
            borderColor: Qt.rgba(root.buttonColor.r, root.buttonColor.g, root.buttonColor.b, 0.66)
            borderWidth: 0.33
            contentColor: label.color
        }

        CapsuleText {
            id: label
            objectName: "statusText"
            x: 12
            width: capsule.width - 24
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: Fonts.style(Fonts.TextStyle.body)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: SystemPalette_.color(SystemPalette_.Role.label, root.scheme)
        }
    }
}
