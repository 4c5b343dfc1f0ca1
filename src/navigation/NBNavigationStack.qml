import QtQuick
import QtQuick.Controls as C
import QtQuick.Templates as T
import MivoraChat

// A stack of screens driven by a path of values, with a navigation bar and
// its back button. `root` is the bottom screen; each path element is shown by
// the destination registered for its type inside the stack
// (NBNavigationDestination), or by `emptyView` when none is. Pages are made
// only when they are shown. Back: the bar's button, Alt+Left, the mouse's
// back button. Links inside push (NBNavigationLink); Navigation.navigator
// pushes and pops from code.
//
//     NBNavigationStack {
//         id: stack
//         path: page.route                    // the caller's path (optional)
//         onPathChanged: page.route = stack.path
//         emptyView: Component { ContentUnavailableView { ... } }
//         root: Component {
//             SessionList {
//                 NBNavigationDestination { valueType: "Session"; ChatView { property var value } }
//             }
//         }
//     }
//
// See NavigationStackController for the routes and how the paths follow each other.
Item {
    id: stack

    // The typed path in use (the caller's once written, else the stack's own).
    property alias path: controller.path
    // The element type of the path (a registered type name); empty: any.
    property alias dataType: controller.dataType
    property Component emptyView
    property Component root
    property bool navigationBarVisible: true
    readonly property alias controller: controller
    readonly property alias view: view
    // Screens shown, the root included.
    readonly property int depth: view.depth
    readonly property Item currentItem: view.currentItem

    readonly property int scheme: stack.Environment.colorScheme

    clip: true

    NavigationStackController {
        id: controller
        item: stack
        emptyView: stack.emptyView
        onPagesChanged: (keep, pages, animated) => stack.applyPages(keep, pages, animated)
    }

    function applyPages(keep, pages, animated) {
        // Pages asked for while the stack is being made are made again a turn
        // later, once the root page and the destinations inside it are there.
        if (view.depth === 0) {
            Qt.callLater(controller.showAgain)
            return
        }
        if (view.depth - 1 > keep) {
            const target = view.get(keep, C.StackView.ForceLoad)
            view.pop(target, animated && pages.length === 0 ? C.StackView.PopTransition : C.StackView.Immediate)
        }
        if (pages.length > 0) {
            const args = []
            for (let i = 0; i < pages.length; ++i) {
                const page = pages[i]
                args.push(page.component ? page.component : placeholder)
                args.push(page.passesValue ? { "value": page.value } : {})
            }
            args.push(animated ? C.StackView.PushTransition : C.StackView.Immediate)
            view.push(...args)
        }
        controller.transitionRunning = view.busy
    }

    Component {
        id: placeholder
        Item {}
    }

    Rectangle {
        anchors.fill: parent
        color: SystemPalette_.color(SystemPalette_.Role.background, stack.scheme)
    }

    C.StackView {
        id: view
        anchors.fill: parent
        anchors.topMargin: bar.visible ? bar.height : 0
        initialItem: stack.root
        onBusyChanged: controller.transitionRunning = view.busy
    }

    NavigationBar {
        id: bar
        // In the scheme of the page shown: a page that keeps a scheme of its
        // own (the chat's light one) has its bar in it too.
        Environment.colorScheme: view.currentItem ? view.currentItem.Environment.colorScheme : stack.scheme
        visible: stack.navigationBarVisible
        width: parent.width
        canGoBack: view.depth > 1
        title: view.currentItem && view.currentItem.title !== undefined ? String(view.currentItem.title) : ""
        leading: stack.pageBarItem("barLeading")
        centre: stack.pageBarItem("barCentre")
        trailing: stack.pageBarItem("barTrailing")
        onBackRequested: controller.goBack()
    }

    // A page's bar item (a Component property of the page), else none.
    function pageBarItem(name) {
        const page = view.currentItem
        return page && page[name] !== undefined ? page[name] : null
    }

    // One page back per press, however long the keys are held.
    KeyShortcut {
        sequence: "Alt+Left"
        onActivated: controller.goBack()
    }

    TapHandler {
        acceptedButtons: Qt.BackButton
        onTapped: controller.goBack()
    }

    OnFirstAppear.onAppeared: controller.appear()
}
