import QtQuick
import MivoraChat

// Builds its content the first time it appears, and only then: content that
// is never shown is never made. Once built, the content stays (it is not made
// again when the view reappears). The content fills the view; the view's
// implicit size is the content's. The content is a component, or a document
// named by its URL with initial properties: a document is loaded only when it
// is built (or ahead, by a ComponentPreload), never with the view.
//
//     LazyView { ChatView { session: row.session } }
//     LazyView { source: Qt.resolvedUrl("ChatView.qml"); properties: ({ "session": row.session }) }
Item {
    id: root

    // What to build; declared inline it is kept as a Component, not made.
    default property Component content
    // Or the document to build, with its initial properties (read when it is built).
    property url source
    property var properties: ({})
    readonly property alias item: loader.item
    readonly property bool built: loader.active

    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    // A view that appears while it is made (a page shown as it is pushed) builds
    // a document once made: its properties are set by then.
    QtObject {
        id: made
        property bool complete: false
        property bool waiting: false
    }

    function build() {
        if (root.source.toString() !== "")
            loader.setSource(root.source, root.properties)
        loader.active = true
    }

    OnFirstAppear.onAppeared: {
        if (made.complete || root.source.toString() === "")
            root.build()
        else
            made.waiting = true
    }
    Component.onCompleted: {
        made.complete = true
        if (made.waiting)
            root.build()
    }

    Loader {
        id: loader
        anchors.fill: parent
        active: false
        sourceComponent: root.content
    }
}
