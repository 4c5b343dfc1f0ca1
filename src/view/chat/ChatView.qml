import QtQuick
import QtQuick.Controls.Basic as C
import QtQuick.Templates as T
import MivoraChat

// The chat screen of one session or new conversation: its message list over
// the chat background, the skeleton over the list while the socket is not
// connected (the list stays built beneath it), the composer's place at the
// bottom, and the toolbar items in the navigation bar's slots. Its chat state
// is made once, from `value` (a Session or ChatThread) through `controller`,
// and goes with the page.
//
// Scrolling: at the bottom (within 48 px), or after the user's own send, the
// list follows new rows and rows that grow (a picture that loads); otherwise
// rows added or grown above or below leave the visible ones where they are,
// and the "arrow.down" button jumps to the bottom. The
// list is laid out from the bottom (newest row first), so it opens at its end
// and the bottom is an exact place, not one estimated from rows not yet made.
// Pulling the list down past its top saves it to the message cache. In
// landscape the rows keep 32 px off the notch's side. A rotation and a
// keyboard action scroll to the bottom wherever the list is. A tap or a drag
// on the list, the divider or the composer's bar (outside its controls) ends
// editing (the composer then sends its typing-finished).
// The list comes in from the bottom, fading in, when it takes the skeleton's
// place, and leaves the same way when the skeleton comes back.
// The screen gives every navigation bar the theme's look. A file a row asks
// to preview (the "quickPreview" slot) opens in quick look.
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
    readonly property alias screen: screenController
    readonly property QtObject chatModel: screenController.chatModel
    readonly property alias list: list
    readonly property alias jumpButton: jumpButton
    readonly property alias composerSlot: composerSlot
    readonly property ChatDraft draft: screenController.draft
    // The attach flow (AttachmentsImporter), made when the composer first asks
    // for it; null before.
    readonly property Item importer: importerSlot.item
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
    // The row item of the message at `row` of the chat (oldest first), or null.
    function rowItem(row) {
        return list.itemAtIndex(list.count - 1 - row)
    }

    // The device orientation as last read: the manager notifies nobody, so it
    // is read on appearance, after a rotation and when the environment's changes.
    property int orientation: 0
    readonly property real notchLeft: screenController.notchPadding(chatView.orientation,
                                                                    !chatView.LayoutMirroring.enabled)
    readonly property real notchRight: screenController.notchPadding(chatView.orientation,
                                                                     chatView.LayoutMirroring.enabled)
    function readOrientation() {
        const manager = Environment.orientation
        chatView.orientation = manager && manager.type !== undefined ? manager.type : 0
    }
    Environment.onOrientationChanged: chatView.readOrientation()
    Screen.onOrientationChanged: chatView.rotated()
    function rotated() {
        // After the manager has taken the new orientation (a later turn).
        Qt.callLater(chatView.readOrientation)
        screenController.requestScroll(true)
    }

    // Pull-to-refresh: dragging the top of the list down by refreshDistance
    // saves the chat to the message cache (it loads nothing); the spinner
    // shows until the chat state has finished.
    readonly property real refreshDistance: 64
    property bool refreshing: false
    function refresh() {
        if (chatView.refreshing || !screenController.chatModel)
            return
        chatView.refreshing = true
        screenController.chatModel.cacheChat()
        if (!screenController.chatModel.isLoading)
            chatView.refreshing = false
    }
    // 1 with the list in its place, 0 gone below (under the skeleton), in
    // between on its way: it moves by the list's height and fades with it.
    property real listShown: 1
    readonly property real listEntryOffset: (1 - chatView.listShown) * list.height
    Translate {
        id: listEntry
        y: chatView.listEntryOffset
    }
    Binding {
        target: list.contentItem
        property: "opacity"
        value: chatView.listShown
    }
    CurveAnimation {
        id: listIn
        target: chatView
        property: "listShown"
        to: 1
        curve: Animations.spring(0.5, 0.85)
    }
    CurveAnimation {
        id: listOut
        target: chatView
        property: "listShown"
        to: 0
        curve: Animations.spring(0.5, 0.85)
    }
    // A list that connects before its skeleton was ever drawn stays where it is.
    function moveList(shown) {
        listIn.stop()
        listOut.stop()
        if (shown && skeletonSlot.status === Loader.Ready)
            chatView.listShown = 0
        if (chatView.listShown !== (shown ? 1 : 0))
            (shown ? listIn : listOut).start()
    }
    Connections {
        target: screenController
        function onConnectedChanged() {
            chatView.moveList(screenController.connected)
        }
    }

    Connections {
        target: screenController.chatModel
        function onIsLoadingChanged() {
            if (!screenController.chatModel.isLoading)
                chatView.refreshing = false
        }
    }

    // The chat keeps the light scheme whatever the system's.
    Environment.colorScheme: Ui.ColorScheme.light
    // The theme's bar look, for the bars shown from now on too.
    Component.onCompleted: NavigationBarAppearances.applyBarAppearance(ChatThemeProvider.theme)
    Connections {
        target: ChatThemeProvider
        function onThemeChanged() {
            NavigationBarAppearances.applyBarAppearance(ChatThemeProvider.theme)
        }
    }
    Appear.onAppeared: {
        chatView.readOrientation()
        screenController.appear()
    }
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

    // To the bottom: the newest row is the list's first, at a known place.
    // Should rows still changing size keep it off the end, it is tried again
    // after the next layout.
    property bool positioning: false
    function scrollToEnd() {
        chatView.following = true
        chatView.positioning = true
        list.positionViewAtBeginning()
        chatView.positioning = false
        scroller.tries = 0
        if (!list.atYEnd)
            scroller.restart()
    }

    // Content that changes height at the end (a row that grows, the typing
    // row) while the list follows: back to the end once the layout is done,
    // however late the change comes. The user's own moves are left alone.
    function keepAtEnd() {
        if (chatView.following && !list.moving)
            Qt.callLater(chatView.followEnd)
    }
    function followEnd() {
        if (chatView.following && !list.moving && !list.atYEnd)
            chatView.scrollToEnd()
    }

    Timer {
        id: scroller
        property int tries: 0
        interval: 16
        repeat: true
        onTriggered: {
            list.forceLayout()
            if (list.atYEnd || ++scroller.tries > 10) {
                scroller.stop()
                return
            }
            list.positionViewAtBeginning()
        }
    }

    // A row's way into the list, made for it when it is inserted in view and
    // gone when done (or when the row goes first).
    Component {
        id: rowEntry
        SequentialAnimation {
            id: entry
            required property ChatRow row
            running: true
            PauseAnimation {
                duration: entry.row.type !== "general" ? 333 : 0
            }
            ParallelAnimation {
                CurveAnimation {
                    target: entry.row
                    properties: "scale,opacity"
                    to: 1
                    curve: Animations.spring(0.5, 0.85)
                }
                CurveAnimation {
                    target: entry.row
                    properties: "slideX,slideY"
                    to: 0
                    curve: Animations.spring(0.5, 0.85)
                }
            }
            onFinished: {
                entry.row.entry = null
                entry.destroy()
            }
        }
    }
    function enterRow(row) {
        if (!row)
            return
        chatView.endEntry(row)
        row.scale = 0.1
        row.opacity = 0
        row.slideX = row.entryX
        row.slideY = row.entryY
        row.entry = rowEntry.createObject(row, {
                                              "row": row
                                          })
    }
    function endEntry(row) {
        if (!row || !row.entry)
            return
        const entry = row.entry
        row.entry = null
        entry.stop()
        entry.destroy()
    }

    // A row whose height changed after the list placed it (a picture or a
    // map that loaded, a text measured again). The list is laid out again at
    // once: at the bottom it then shows its end; read above, the row at the
    // top of the view stays where it is, whichever way the list moved the
    // rows around the one that changed. Left alone while the user moves the list.
    function rowResized(row) {
        if (!row.measured || list.moving)
            return
        if (chatView.following) {
            // The list's own moves while it lays itself out (a bounds fixup
            // read against half-updated bounds) are no scroll of the user's.
            chatView.positioning = true
            list.forceLayout()
            chatView.positioning = false
            list.fitShortChat()
            if (!list.atYEnd)
                chatView.scrollToEnd()
            return
        }
        const anchor = chatView.rowAtTop(row)
        if (!anchor)
            return
        const y = anchor.y
        list.forceLayout()
        if (anchor.y !== y) {
            chatView.positioning = true
            list.contentY += anchor.y - y
            chatView.positioning = false
        }
    }
    // The row at the top of the view, or the one under it when that is `except`.
    function rowAtTop(except) {
        const x = list.width / 2
        let index = list.indexAt(x, list.contentY + 1)
        if (index < 0)
            index = list.indexAt(x, list.contentY + 1 + list.spacing)
        const item = index >= 0 ? list.itemAtIndex(index) : null
        return item !== except ? item : index > 0 ? list.itemAtIndex(index - 1) : null
    }

    // The pattern is translucent: what shows through it is the light scheme's
    // background, whatever the page lies on. (Not named as the materials'
    // backdrop: under their tints a blur of it does not show, and sampling it
    // slows every frame of a scroll by a fifth on a software renderer.)
    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: SystemPalette_.color(SystemPalette_.Role.background, chatView.Environment.colorScheme)
    }

    PatternBackground {
        anchors.fill: parent
    }

    // Taps and drags on the whole content (the list or the skeleton, the
    // divider, the composer's bar) end editing; its controls keep their own.
    KeyboardDismissArea {
        id: dismissArea
        objectName: "keyboardDismissArea"
        anchors.fill: parent

        ListView {
            id: list
            objectName: "messageList"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: divider.top
            clip: true
            // Newest first, from the bottom up: the header lies under the newest
            // row, the footer over the oldest.
            verticalLayoutDirection: ListView.BottomToTop
            // Rows are made once the list has its width: made before, their texts
            // and columns measure nothing, and the list makes rows for a screenful
            // of such (the page is made before it is sized).
            property bool hasWidth: false
            onWidthChanged: list.hasWidth = list.hasWidth || list.width > 0
            Component.onCompleted: {
                list.hasWidth = list.hasWidth || list.width > 0
                list.contentItem.transform = [listEntry]
            }
            model: list.hasWidth ? screenController.newestFirst : null
            spacing: 8
            // A chat shorter than the list starts at its top, as a page does: the
            // space left lies under the typing row. Set after the layout that
            // changed the height (the margin itself changes the layout).
            function fitShortChat() {
                const positioning = chatView.positioning
                chatView.positioning = true
                list.bottomMargin = Math.max(0, list.height - list.contentHeight)
                chatView.positioning = positioning
            }
            onContentHeightChanged: {
                Qt.callLater(list.fitShortChat)
                chatView.keepAtEnd()
            }
            // 6 above the oldest row and below the typing row under the newest
            // (margins would be left out by positionViewAtBeginning).
            footer: Item {
                height: 6
            }
            header: Item {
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
            // The content stops at its bounds; a drag past the top shows as the
            // overshoot that pull-to-refresh reads.
            boundsBehavior: Flickable.DragOverBounds
            boundsMovement: Flickable.StopAtBounds
            C.ScrollBar.vertical: C.ScrollBar {}
            // Tab goes through the rows' controls top to bottom, each brought
            // into view clear of the jump button; rows without one are never made.
            ListTabOrder {
                stopRole: "mayHoldStop"
                clearOf: jumpButton
            }

            delegate: ChatRow {
                id: chatRow
                x: chatView.notchLeft
                width: ListView.view.width - chatView.notchLeft - chatView.notchRight
                screen: screenController
                onHeightChanged: chatView.rowResized(chatRow)
            }

            // Rows inserted in view come in from their own side (general ones
            // from below), growing from their bottom corner; a message of the
            // support side or the user's after a short pause. The way in is the
            // row's own animation: the transition itself ends at once, since the
            // list leaves a row's height changes unplaced while its transition
            // runs (a picture loading as its row comes in would end under the
            // composer). A row pushed aside jumps to its place.
            // (The view sets ViewTransition on the transition itself, not on the
            // animations inside it: they read it through the transition's id.)
            add: Transition {
                id: addTransition
                ScriptAction {
                    script: chatView.enterRow(addTransition.ViewTransition.item)
                }
            }
            remove: Transition {
                id: removeTransition
                ScriptAction {
                    script: chatView.endEntry(removeTransition.ViewTransition.item)
                }
                CurveAnimation {
                    property: "opacity"
                    to: 0
                    curve: Animations.spring(0.5, 1.0)
                }
            }

            // The user takes over from a scroll under way.
            onMovementStarted: scroller.stop()
            onVerticalOvershootChanged: {
                if (list.dragging && list.verticalOvershoot <= -chatView.refreshDistance)
                    chatView.refresh()
            }
            // The user's scrolling (not the list's own: its scrolls, and its
            // corrections while it lays itself out or takes a margin) decides whether it follows.
            onContentYChanged: {
                if (!scroller.running && !chatView.positioning)
                    chatView.following = chatView.distanceFromEnd(list.contentY, list.contentHeight, list.originY,
                                                                  list.height) <= 48
            }
            onHeightChanged: {
                Qt.callLater(list.fitShortChat)
                if (chatView.following)
                    chatView.scrollToEnd()
            }
        }

        // Made only while the list is pulled down or saving.
        Loader {
            objectName: "refreshSpinnerSlot"
            anchors.top: list.top
            anchors.horizontalCenter: list.horizontalCenter
            anchors.topMargin: 8
            active: chatView.refreshing || list.verticalOvershoot < 0
            sourceComponent: C.BusyIndicator {
                objectName: "refreshSpinner"
                width: 32
                height: 32
                running: chatView.refreshing
                opacity: chatView.refreshing ? 1 : Math.min(1, -list.verticalOvershoot / chatView.refreshDistance)
                palette.dark: ChatThemeProvider.theme.generalColors.primaryColor
            }
        }

        // Built between frames: a chat that connects at once never builds it.
        Loader {
            id: skeletonSlot
            objectName: "skeletonSlot"
            anchors.fill: list
            active: !screenController.connected
            asynchronous: true
            sourceComponent: chatView.skeleton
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
    }

    C.AbstractButton {
        id: jumpButton
        objectName: "jumpButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        // Over the list's bottom edge.
        anchors.bottomMargin: 12 + dismissArea.height - list.height
        width: 40
        height: 40
        visible: screenController.connected && !chatView.atEnd
        Accessible.name: "Jump to the newest message"
        FocusMark {
            radius: height / 2
        }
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
            id: composer
            chatModel: screenController.chatModel
            draft: screenController.draft
            onShowActionSheetChanged: chatView.presentAttachFlow(showActionSheet)
            // The keyboard came or went. For the composer the list goes to its
            // end; for a field elsewhere (a form's in the list) it stays where
            // it is, unless it follows the end.
            onScrollRequested: {
                let focus = composer.Window.activeFocusItem
                while (focus && focus !== composer)
                    focus = focus.parent
                screenController.requestScroll(focus === composer)
            }
            onSent: screenController.requestScroll(true)
        }
    }

    // The attach menu and its pickers, opened by the composer's attach button.
    // Made (and its types loaded) on the first use, not with the screen.
    function presentAttachFlow(shown) {
        if (shown)
            importerSlot.active = true
        if (importerSlot.item)
            importerSlot.item.isPresented = shown
    }

    Loader {
        id: importerSlot
        objectName: "importerSlot"
        anchors.fill: parent
        active: false
        source: "AttachmentsImporter.qml"
        onLoaded: {
            importerSlot.item.draft = Qt.binding(() => screenController.draft)
            importerSlot.item.libraryRoots = Qt.binding(() => chatView.libraryRoots)
        }
    }

    // Quick look of the file in the "quickPreview" slot, titled as the row that
    // handed it over names it, made on the first request; closing it empties
    // the slot.
    QuickLookController {
        id: quickLook
        onSelectionChanged: {
            if (quickLook.selection.toString() === "")
                screenController.quickPreviewUrl = ""
        }
    }
    function presentQuickPreview() {
        const url = screenController.quickPreviewUrl
        const shown = url.toString() !== ""
        if (shown)
            quickLookSlot.active = true
        quickLook.titles = shown ? [screenController.quickPreviewTitle] : []
        quickLook.update(shown ? [url] : [], url)
    }
    Connections {
        target: screenController
        function onQuickPreviewChanged() {
            chatView.presentQuickPreview()
        }
    }
    Loader {
        id: quickLookSlot
        objectName: "quickLookSlot"
        active: false
        sourceComponent: QuickLook {
            parent: T.Overlay.overlay
            controller: quickLook
        }
    }

    Connections {
        target: importerSlot.item
        function onIsPresentedChanged() {
            if (!importerSlot.item.isPresented && composerSlot.item && composerSlot.item.showActionSheet !== undefined)
                composerSlot.item.showActionSheet = false
        }
    }
}
