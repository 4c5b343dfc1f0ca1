import QtQuick
import MivoraChat

// A button that opens a photo picker; the picked items land in `selection`
// (and the first in `item`). It shows `label`, an item of the host's own
// (built once by the host), or else `title`: a key translated by the host's
// translators, or shown verbatim with `verbatim: true`. A press dims it; it
// takes focus from Tab and opens on Space or Return too.
//
//     PhotoPicker { title: "Choose photos"; maxSelectionCount: 3; onSelectionChanged: ... }
//     PhotoPicker { label: SymbolLabel { text: "Photos"; symbol: "photo" } }
StyledButton {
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

    label: titleLabel
    opacity: root.down ? 0.6 : (root.enabled ? 1.0 : 0.4)
    onClicked: controller.isPresented = true

    // The label when the host gives none.
    Text {
        id: titleLabel
        visible: root.label === titleLabel
        text: root.verbatim ? root.title : StandardButtons.localizedTitle(root.title)
        textFormat: Text.PlainText
        font.pixelSize: 17
        color: SystemPalette_.color(SystemPalette_.Role.accent, root.Environment.colorScheme)
    }

    PhotoPickerController {
        id: controller
        maxSelectionCount: 0
    }

    PhotoPickerSheet {
        id: sheet
        parent: root.Window.window ? root.Window.window.contentItem : root
        controller: controller
    }
}
