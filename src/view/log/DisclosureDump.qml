import QtQuick

// Keeps a second piece of content beside the item it is placed in and draws
// nothing: the content is built once, when this is created, and never shown.
//
//     SomeView { DisclosureDump { disclosuredContent: Component { DumpView {} } } }
QtObject {
    id: root

    property Component disclosuredContent
    // The content built from `disclosuredContent`.
    property QtObject content: null
    property bool isExpanded: false

    Component.onCompleted: {
        if (root.disclosuredContent)
            root.content = root.disclosuredContent.createObject(root)
    }
}
