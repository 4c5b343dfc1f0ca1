import QtQuick
import QtQuick.Controls.Basic as C
import MivoraChat

// The chat screen of one session or new conversation: its message list over
// the chat background, the skeleton over the list while the socket is not
// connected (the list stays built beneath it), the composer's place at the
// bottom, and the toolbar items in the navigation bar's slots. Its chat state
// is made once, from `value` (a Session or ChatThread) through `controller`,
// and goes with the page.
//
// Scrolling: at the bottom (within 48 px), or after the user's own send, the
// list follows new rows; otherwise rows added above or below leave the visible
// ones where they are, and the "arrow.down" button jumps to the bottom.
Item {
    id: chatView

    property var value
    // The MivoraContentController that turns the value into the screen's arguments.
    property var controller
    // The composer, placed at the bottom over the full width; its height is taken.
    property Component composer: defaultComposer
    // Extra space under the composer (the input panel's overlap).
    property real bottomInset: keyboardInset.inset
    // The skeleton over the list while not connected.
    property Component skeleton: defaultSkeleton
    // The photo library's folders for the attach flow; empty for the user's own.
    property var libraryRoots: []

    readonly property var arguments: chatView.controller ? chatView.controller.arguments(chatView.value) : ({})
    readonly property string title: chatView.arguments.header !== undefined ? chatView.arguments.header : ""
    readonly property alias screen: screenController
    readonly property QtObject chatModel: screenController.chatModel
    readonly property alias list: list
    readonly property alias jumpButton: jumpButton
    readonly property alias composerSlot: composerSlot
    readonly property ChatDraft draft: screenController.draft
    readonly property alias importer: importer
    // The bar's items (the navigation stack reads them from the page).
    readonly property Component barLeading: toolbar.leading
    readonly property Component barTrailing: toolbar.trailing
    // The list follows new rows (see above).
    property bool following: true
    readonly property real distanceToEnd: chatView.distanceFromEnd(list.contentY, list.contentHeight, list.originY,
                                                                   list.height)
    readonly property bool atEnd: chatView.distanceToEnd <= 48
    // A scroll to the bottom is under way.
    readonly property bool scrolling: scroller.running

    function distanceFromEnd(contentY, contentHeight, originY, height) {
        return Math.max(0, originY + contentHeight - height - contentY)
    }

    // The chat keeps the light scheme whatever the system's.
    Environment.colorScheme: Ui.ColorScheme.light
    Appear.onAppeared: screenController.appear()
    Appear.onDisappeared: {
        scroller.stop()
        screenController.disappear()
    }

    ChatScreenController {
        id: screenController
        value: chatView.value
        contentController: chatView.controller ? chatView.controller : null
        page: chatView
        onScrollRequested: follow => {
            if (follow)
                chatView.following = true
            if (chatView.following)
                chatView.scrollToEnd()
        }
    }

    ChatToolbar {
        id: toolbar
        model: screenController.chatModel
    }

    // The input panel's overlap with the page.
    KeyboardInset {
        id: keyboardInset
        item: chatView
    }

    // To the bottom: positionViewAtEnd works on estimated heights, so it is
    // repeated after each layout until the list is there.
    function scrollToEnd() {
        chatView.following = true
        scroller.tries = 0
        list.positionViewAtEnd()
        scroller.restart()
    }

    Timer {
        id: scroller
        property int tries: 0
        interval: 16
        repeat: true
        onTriggered: {
            list.forceLayout()
            if (list.atYEnd || ++scroller.tries > 60) {
                scroller.stop()
                return
            }
            list.positionViewAtEnd()
        }
    }

    // The pattern is translucent: what shows through it is the light scheme's
    // background, whatever the page lies on.
    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: SystemPalette_.color(SystemPalette_.Role.background, chatView.Environment.colorScheme)
    }

    PatternBackground {
        anchors.fill: parent
    }

    ListView {
        id: list
        objectName: "messageList"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: divider.top
        clip: true
        model: screenController.rows
        spacing: 8
        // 6 above the first row and below the last (margins would be left out
        // by positionViewAtEnd).
        header: Item {
            height: 6
        }
        footer: Item {
            width: ListView.view.width
            height: typing.implicitHeight + 6

            TypingRaw {
                id: typing
                objectName: "typingRow"
                width: parent.width
                height: implicitHeight
                chatModel: screenController.chatModel
            }
        }
        boundsBehavior: Flickable.StopAtBounds
        C.ScrollBar.vertical: C.ScrollBar {}

        delegate: ChatRow {
            width: ListView.view.width
            screen: screenController
        }

        // Rows inserted in view come in from their own side; a message of the
        // support side or the user's after a short pause.
        add: Transition {
            SequentialAnimation {
                PropertyAction {
                    property: "scale"
                    value: 0.1
                }
                PropertyAction {
                    property: "opacity"
                    value: 0
                }
                PauseAnimation {
                    duration: ViewTransition.item && ViewTransition.item.type !== "general" ? 333 : 0
                }
                ParallelAnimation {
                    CurveAnimation {
                        property: "scale"
                        to: 1
                        curve: Animations.spring(0.5, 0.85)
                    }
                    CurveAnimation {
                        property: "opacity"
                        to: 1
                        curve: Animations.spring(0.5, 0.85)
                    }
                }
            }
        }
        remove: Transition {
            CurveAnimation {
                property: "opacity"
                to: 0
                curve: Animations.spring(0.5, 1.0)
            }
        }

        // The user takes over from a scroll under way.
        onMovementStarted: scroller.stop()
        // The user's scrolling (not the list's own) decides whether it follows.
        onContentYChanged: {
            if (!scroller.running)
                chatView.following = chatView.distanceFromEnd(list.contentY, list.contentHeight, list.originY,
                                                              list.height) <= 48
        }
        onHeightChanged: {
            if (chatView.following)
                chatView.scrollToEnd()
        }
    }

    Loader {
        objectName: "skeletonSlot"
        anchors.fill: list
        active: !screenController.connected
        sourceComponent: chatView.skeleton
    }

    C.AbstractButton {
        id: jumpButton
        objectName: "jumpButton"
        anchors.right: parent.right
        anchors.bottom: divider.top
        anchors.margins: 12
        width: 40
        height: 40
        visible: screenController.connected && !chatView.atEnd
        Accessible.name: "Jump to the newest message"
        onClicked: chatView.scrollToEnd()

        background: Rectangle {
            radius: width / 2
            color: ChatThemeProvider.theme.messageFieldColors.messageButtonBackgroundColor
            opacity: jumpButton.down ? 0.7 : 1
        }
        contentItem: SymbolImage {
            name: "arrow.down"
            color: ChatThemeProvider.theme.messageFieldColors.messageButtonTextColor
        }
    }

    Rectangle {
        id: divider
        objectName: "divider"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: composerSlot.top
        height: 1
        color: ChatThemeProvider.theme.messageFieldColors.messageFieldStrokeColor
    }

    // The composer's place.
    Loader {
        id: composerSlot
        objectName: "composerSlot"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: chatView.bottomInset
        height: item ? item.implicitHeight : 0
        sourceComponent: chatView.composer
    }

    // Opaque: the rows beneath must not show through the mock bubbles.
    Component {
        id: defaultSkeleton
        Rectangle {
            objectName: "skeleton"
            color: ChatThemeProvider.theme.generalColors.chatBackgroundColor

            PatternBackground {
                anchors.fill: parent
            }

            PlaceholderView {
                anchors.fill: parent
            }
        }
    }

    Component {
        id: defaultComposer
        ChatInputField {
            chatModel: screenController.chatModel
            draft: screenController.draft
            onShowActionSheetChanged: importer.isPresented = showActionSheet
            onScrollRequested: screenController.requestScroll(false)
            onSent: screenController.requestScroll(true)
        }
    }

    // The attach menu and its pickers, opened by the composer's attach button.
    AttachmentsImporter {
        id: importer
        draft: screenController.draft
        libraryRoots: chatView.libraryRoots
        onIsPresentedChanged: {
            if (!isPresented && composerSlot.item && composerSlot.item.showActionSheet !== undefined)
                composerSlot.item.showActionSheet = false
        }
    }
}
