import QtQuick
import QtQuick.Controls as C
import QtQuick.Templates as T
import MivoraChat

// The library's root view: the user's sessions (newest first, filtered by a
// search field) with a card that starts a new conversation in a public
// thread, on a navigation stack whose pages are chat screens. It connects
// the chat client each time it appears and loads sessions and threads on its
// first appearance. `route` opens pages from the start (a Session or
// ChatThread value; anything else shows the unavailable view). `toolbar`
// (a Component) is the host's bar item at `toolbarPlacement`. The screens
// are always drawn in the light scheme. A reload (a pull, F5, the empty
// view's button) keeps what is shown until it ends; one whose sessions could
// not be loaded says so in a notice over the card, and the empty view says
// why it is empty.
//
//     MivoraContentView {
//         anchors.fill: parent
//         toolbar: Component { Button { text: "Close" } }
//     }
Item {
    id: entryView

    property var route: []
    // The host's ChatTheme: setting it makes every view of the library, also one
    // made later, draw with it.
    property alias theme: contentController.theme
    // The dependency container the theme is registered in (the shared one at first).
    property alias container: contentController.container
    property Component toolbar
    // "leading", "centre" or "trailing" (also "automatic", which is trailing).
    property string toolbarPlacement: "automatic"
    readonly property alias controller: contentController
    readonly property alias stack: stack
    // The skeleton list (also what shows while loading).
    readonly property Component loadingView: skeleton

    Environment.colorScheme: Ui.ColorScheme.light

    MivoraContentController {
        id: contentController
    }

    NBNavigationStack {
        id: stack
        anchors.fill: parent
        path: entryView.route
        emptyView: unavailable
        root: Component {
            Item {
                id: page
                objectName: "entryPage"

                readonly property string title: ""
                readonly property Component barLeading: entryView.toolbarPlacement === "leading" ? entryView.toolbar : null
                readonly property Component barCentre: entryView.toolbarPlacement === "centre" ? entryView.toolbar : null
                readonly property Component barTrailing: entryView.toolbarPlacement === "leading"
                                                         || entryView.toolbarPlacement === "centre" ? null : entryView.toolbar

                C.StackView.onActivated: contentController.appear()

                NBNavigationDestination {
                    valueType: "Session"
                    destination: chatPage
                }
                NBNavigationDestination {
                    valueType: "ChatThread"
                    destination: chatPage
                }

                PatternBackground {
                    anchors.fill: parent
                }

                SearchBar {
                    id: search
                    objectName: "searchBar"
                    anchors.top: parent.top
                    anchors.topMargin: 8
                    width: parent.width
                    onSearchTextChanged: contentController.searchText = search.searchText
                }

                // Every state pulls to refresh: the list, and the views in its place.
                Refreshable {
                    objectName: "refreshable"
                    clip: true
                    anchors.top: search.bottom
                    anchors.topMargin: 8
                    anchors.bottom: card.top
                    width: parent.width
                    flickable: content.item as Flickable
                    onRefresh: contentController.refresh()

                    Loader {
                        id: content
                        objectName: "content"
                        anchors.fill: parent
                        sourceComponent: contentController.state === MivoraContentController.State.list ? sessionList
                                       : contentController.state === MivoraContentController.State.missingKey ? missingKey
                                       : contentController.state === MivoraContentController.State.empty ? noSessions
                                       : pulledSkeleton
                    }
                }

                NewConversationCard {
                    id: card
                    objectName: "newConversationCard"
                    anchors.bottom: parent.bottom
                    width: parent.width
                    controller: contentController
                }

                Toast {
                    id: reloadFailed
                    objectName: "reloadFailedNotice"
                    anchors.bottom: card.top
                    anchors.bottomMargin: 12
                    anchors.horizontalCenter: parent.horizontalCenter
                    maximumWidth: parent.width - 32
                    text: "Не удалось обновить список. Попробуйте ещё раз."
                }
                Connections {
                    target: contentController
                    function onRefreshFailed() {
                        reloadFailed.show()
                    }
                }

                // Once per press: a held key repeats nothing.
                KeyShortcut {
                    sequence: "F5"
                    onActivated: contentController.refresh()
                }
            }
        }
    }

    // The chat screen's types and the modules they import load on Qt's type
    // loader thread once the entry view has been drawn: the view does not wait
    // for them, and the first chat opens as fast as later ones.
    ComponentPreload {
        id: chatScreen
        objectName: "chatScreenPreload"
        source: Qt.resolvedUrl("ChatView.qml")
    }

    // The chat screen by its URL: made with the page, never with the entry view.
    Component {
        id: chatPage
        LazyView {
            id: lazy
            property var value
            readonly property Component barLeading: lazy.item ? lazy.item.barLeading : null
            readonly property Component barTrailing: lazy.item ? lazy.item.barTrailing : null
            source: chatScreen.source
            properties: ({ "value": lazy.value, "controller": contentController })
        }
    }

    Component {
        id: sessionList
        ListView {
            id: list
            objectName: "sessionList"
            clip: true
            model: contentController.sessions
            boundsBehavior: Flickable.DragOverBounds
            delegate: SessionRow {
                required property int index
                required property var model
                objectName: "sessionRow" + index
                width: ListView.view.width
                leftPadding: 16
                rightPadding: 16
                header: model.header
                description: model.description
                time: model.time
                symbol: model.symbol
                threadId: model.threadId
                companyId: contentController.apiKey
                userId: contentController.userId
                sessionId: model.sessionId
                controller: contentController
                value: contentController.sessionValue(index)
            }
        }
    }

    // The screen of a route value without a destination.
    Component {
        id: unavailable
        Unavailable {
            objectName: "unavailableView"
        }
    }

    // The list's place when no session is loaded: its button reloads as a pull
    // does, and stays busy until the reload has ended.
    Component {
        id: noSessions
        Pullable {
            Unavailable {
                objectName: "emptyView"
                anchors.fill: parent
                symbol: contentController.sessionsFailed ? "network.slash" : "envelope.open"
                message: contentController.sessionsFailed
                         ? "Не удалось загрузить список обращений. Проверьте подключение и попробуйте ещё раз."
                         : "Чат пока не доступен"
                actionTitle: "Обновить"
                action: function () {
                    return contentController.refresh()
                }
            }
        }
    }

    // A view in the list's place, which a drag pulls down as it would the list.
    component Pullable: Flickable {
        contentWidth: width
        contentHeight: height
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
    }

    // The entry view's empty states read in the text font, their message in the
    // label colour (the secondary one reads below 4.5:1 on the pattern).
    component EntryUnavailable: ContentUnavailableView {
        design: Fonts.Design.default_
        messageColor: SystemPalette_.primary(scheme)
    }

    component Unavailable: EntryUnavailable {
        symbol: "envelope.open"
        // No title: the key of the no-app text read as a raw key on screen
        // and in the bar.
        title: ""
        message: "Чат пока не доступен"
    }

    Component {
        id: missingKey
        Pullable {
            EntryUnavailable {
                objectName: "missingKeyView"
                anchors.fill: parent
                title: "API Key is missing!"
                symbol: "key.fill"
                message: "Please, enter your API Key in the Scheme's Environment Values!"
            }
        }
    }

    Component {
        id: skeleton
        Shimmer {
            objectName: "skeleton"
            Environment.redacted: true
            Column {
                width: parent ? parent.width : 0
                Repeater {
                    model: contentController.sampleCount(entryView.height)
                    SessionRow {
                        width: parent.width
                        leftPadding: 16
                        rightPadding: 16
                        enabled: false
                        header: "________"
                        timeLabel: " __ ___ _____ "
                        description: "______________________"
                        symbol: "bubble.left.and.text.bubble.right.fill"
                        badgeColor: ChatThemeProvider.theme.generalColors.primaryColor
                    }
                }
            }
        }
    }

    Component {
        id: pulledSkeleton
        Pullable {
            Loader {
                anchors.fill: parent
                sourceComponent: skeleton
            }
        }
    }
}
