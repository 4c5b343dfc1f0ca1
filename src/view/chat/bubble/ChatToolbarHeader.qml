import QtQuick
import MivoraChat

// The leading item of a chat screen's bar: the session's symbol in a circle of its
// thread's colour, its title (at most two lines, ending in "…" after its last
// word that fits) and the live
// connection status. The title takes what `availableWidth` leaves (the navigation
// bar sets it to the width it has beside its other items).
//     ChatToolbarHeader { controller: toolbar }   // a ChatToolbarController
Row {
    id: root

    property ChatToolbarController controller
    property real availableWidth: 250
    readonly property int scheme: root.Environment.colorScheme
    readonly property alias circle: circle

    spacing: 6

    Rectangle {
        id: circle
        objectName: "headerCircle"
        anchors.verticalCenter: parent.verticalCenter
        width: 29
        height: 29
        radius: width / 2
        color: root.controller ? SeedColors.color(root.controller.threadId, root.scheme) : "transparent"
        antialiasing: true

        SymbolImage {
            objectName: "headerSymbol"
            anchors.centerIn: parent
            name: root.controller ? root.controller.symbolName : ""
            size: 13
            color: "white"
        }
    }

    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        Text {
            id: title
            objectName: "headerTitle"
            readonly property real maximumWidth: Math.max(0, root.availableWidth - circle.width - root.spacing)
            width: Math.min(implicitWidth, title.maximumWidth)
            // Cut after a whole word (Text would cut a wrapped line anywhere).
            text: Fonts.elided(root.controller ? root.controller.title : "", title.font, title.maximumWidth, 2)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            font: Fonts.systemWeighted(Fonts.TextStyle.headline, Fonts.Weight.medium)
            color: SystemPalette_.primary(root.scheme)
        }

        Text {
            objectName: "headerStatus"
            text: root.controller ? root.controller.statusText : ""
            textFormat: Text.PlainText
            font: Fonts.style(Fonts.TextStyle.subheadline)
            color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, root.scheme)
        }
    }
}
