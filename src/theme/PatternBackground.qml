import QtQuick
import MivoraChat

// The chat background: the theme's chat background colour at a third of its opacity,
// under the "Pattern" tile drawn in the theme's input hint colour, also at a third of
// its opacity. Fills its parent and draws nothing outside it; place it first among the
// parent's children (or set z below them). Follows ChatTheme::install.
Item {
    id: root

    readonly property color baseColor: root.faded(ChatThemeProvider.theme.generalColors.chatBackgroundColor)
    readonly property color patternColor: root.faded(ChatThemeProvider.theme.generalColors.inputHintColor)

    function faded(c: color): color {
        return Qt.rgba(c.r, c.g, c.b, c.a * 0.33)
    }

    anchors.fill: parent
    clip: true

    Rectangle {
        anchors.fill: parent
        color: root.baseColor
    }

    TintedTiles {
        anchors.fill: parent
        imageName: "Pattern"
        color: root.patternColor
    }
}
