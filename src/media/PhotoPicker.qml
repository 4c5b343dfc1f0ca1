import QtQuick
import MivoraChat

// A button that opens a photo picker; the picked items land in `selection`
// (and the first in `item`). The title is a key translated by the host's
// translators, or shown verbatim with `verbatim: true`.
//
//     PhotoPicker { title: "Choose photos"; maxSelectionCount: 3; onSelectionChanged: ... }
Item {
    id: root

    property string title
    property bool verbatim: false
    property alias maxSelectionCount: controller.maxSelectionCount
    property alias filter: controller.filter
    property alias preferredAssetRepresentationMode: controller.preferredAssetRepresentationMode
    property alias libraryRoots: controller.libraryRoots
    property alias selection: controller.selection
    readonly property alias item: controller.item
    property alias isPresented: controller.isPresented
    readonly property alias controller: controller
    readonly property alias sheet: sheet

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    PhotoPickerController {
        id: controller
        maxSelectionCount: 0
    }

    Text {
        id: label
        text: root.verbatim ? root.title : StandardButtons.localizedTitle(root.title)
        textFormat: Text.PlainText
        font.pixelSize: 17
        color: SystemPalette_.color(SystemPalette_.Role.accent, root.Environment.colorScheme)
        TapHandler {
            onTapped: controller.isPresented = true
        }
    }

    PhotoPickerSheet {
        id: sheet
        parent: root.Window.window ? root.Window.window.contentItem : root
        controller: controller
    }
}
