import QtQuick
import MivoraChat

// Builds its content the first time it appears, and only then: content that
// is never shown is never made. Once built, the content stays (it is not made
// again when the view reappears). The content fills the view; the view's
// implicit size is the content's.
//
//     LazyView { ChatView { session: row.session } }
Item {
    id: root

    // What to build; declared inline it is kept as a Component, not made.
    default property Component content
    readonly property alias item: loader.item
    readonly property bool built: loader.active

    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    OnFirstAppear.onAppeared: loader.active = true

    Loader {
        id: loader
        anchors.fill: parent
        active: false
        sourceComponent: root.content
    }
}
