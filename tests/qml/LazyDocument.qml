import QtQuick

// A document a LazyView builds in the layout tests: it keeps the value it was
// made with.
Rectangle {
    property var value
    property var valueWhenMade
    color: "teal"
    Component.onCompleted: valueWhenMade = value
}
