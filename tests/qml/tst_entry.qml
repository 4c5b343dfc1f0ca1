import QtQuick
import QtTest
import MivoraChat
import MivoraTesting

Item {
    id: entryTest
    width: 390
    height: 700

    ScreenshotStage {
        id: stage
        anchors.fill: parent
    }

    function sessionRecord(threadId, header, description, time) {
        return {
            "active": true,
            "threadId": threadId,
            "originators": [],
            "message": { "_id": "m-" + threadId, "sessionId": "s-" + threadId, "time": time,
                         "msg": { "mid": "mid-" + threadId, "text": "Привет" } },
            "theme": { "icon": "", "header": header, "description": description, "threadId": threadId }
        }
    }

    Component {
        id: entryComponent
        MivoraContentView {
            anchors.fill: parent
        }
    }

    Component {
        id: hostToolbar
        Text {
            objectName: "hostItem"
            text: "Закрыть"
        }
    }

    // A session row on a stack of its own that counts the pages it opens.
    Component {
        id: searchScene
        Column {
            readonly property Item before: before
            readonly property Item search: search
            width: 390
            spacing: 20
            Rectangle {
                id: before
                width: 40
                height: 10
                color: "transparent"
                activeFocusOnTab: true
            }
            SearchBar {
                id: search
                width: parent.width
            }
        }
    }

    Component {
        id: rowStack
        NBNavigationStack {
            id: stack
            anchors.fill: parent
            property int opened: 0
            root: Component {
                Item {
                    property alias row: row
                    NBNavigationDestination {
                        valueType: "Session"
                        Item {
                            property var value
                            Component.onCompleted: stack.opened++
                        }
                    }
                    SessionRow {
                        id: row
                        width: parent.width
                        leftPadding: 16
                        rightPadding: 16
                        controller: MivoraContentController {}
                        header: "Очень длинный заголовок обращения, который точно не поместится в одну строку списка"
                        description: "Описание в несколько строк: " + "слово ".repeat(40)
                        time: new Date(Date.now() - 24 * 3600 * 1000)
                        threadId: "thread-1"
                        value: EntryTesting.session(entryTest.sessionRecord("thread-1", "h", "d", "2024-03-05T10:00:00.000Z"))
                    }
                }
            }
        }
    }

    TestCase {
        id: testCase
        name: "Entry"
        when: windowShown

        function cleanup() {
            EntryTesting.setApiKey(null)
            EntryTesting.stopServing()
        }

        function makeEntry(properties) {
            const view = createTemporaryObject(entryComponent, stage, properties)
            tryVerify(() => view.stack.currentItem !== null && !view.stack.view.busy)
            return view
        }

        // The skeleton shows while the loads run, and goes when they end.
        function test_skeletonWhileLoading() {
            EntryTesting.store("sessions", [])
            EntryTesting.holdLoads(true)
            EntryTesting.serveFixtures()
            const view = makeEntry({})
            tryVerify(() => findChild(view, "skeleton") !== null)
            verify(view.controller.isLoading)
            verify(findChild(view, "missingKeyView") === null)
            stage.capture(testCase, "entry-skeleton")
            ThemeTesting.installHostTheme()
            stage.capture(testCase, "entry-skeleton-host-theme")
            ThemeTesting.installDefaultTheme()
            EntryTesting.holdLoads(false)
            tryVerify(() => findChild(view, "sessionList") !== null, 10000)
            verify(findChild(view, "skeleton") === null)
        }

        // No sessions once the loads ended (none, or no server): the empty view,
        // never a skeleton for good.
        function test_noSessionsShowTheEmptyView() {
            EntryTesting.store("sessions", [])
            EntryTesting.setApiKey("")
            const view = makeEntry({})
            tryVerify(() => findChild(view, "emptyView") !== null)
            verify(!view.controller.isLoading)
            verify(findChild(view, "skeleton") === null)
            verify(findChild(view, "missingKeyView") === null)
            const empty = findChild(view, "emptyView")
            compare(empty.message, "Чат пока не доступен")
            // In the text font, reading at 4.5:1 or more on what lies behind it.
            const message = findChild(empty, "message")
            compare(message.font.family, Fonts.style(Fonts.TextStyle.body).family)
            waitForRendering(view)
            const shot = grabImage(stage)
            const at = message.mapToItem(stage, 0, 0)
            const paper = shot.pixel(Math.round(at.x) - 4, Math.round(at.y + message.height / 2))
            let best = 1
            for (let x = Math.ceil(at.x); x < at.x + message.width; ++x) {
                for (let y = Math.ceil(at.y); y < at.y + message.height; ++y)
                    best = Math.max(best, ChatThemeProvider.contrast(shot.pixel(x, y), paper))
            }
            verify(best >= 4.5, "message contrast " + best.toFixed(2))
            // It offers the reload a pull gives.
            verify(empty.actionButton !== null)
            compare(empty.actionButton.label.text, "Обновить")
            stage.capture(testCase, "entry-empty")
        }

        // Pulls the entry view's content (in its Refreshable) down as a user would:
        // a drag with the mouse or a finger, the wheel turned up (`notches` of it),
        // the empty view's button, or F5. `hold` runs while a drag is still held.
        function pull(area, gesture, distance, notches, hold) {
            const x = area.width / 2
            const steps = 20
            if (gesture === "mouse") {
                mousePress(area, x, 20)
                for (let i = 1; i <= steps; ++i)
                    mouseMove(area, x, 20 + distance * i / steps, 10)
                if (hold)
                    hold()
                mouseRelease(area, x, 20 + distance)
            } else if (gesture === "touch") {
                const touch = touchEvent(area)
                touch.press(0, area, x, 20).commit()
                for (let i = 1; i <= steps; ++i) {
                    wait(10)
                    touch.move(0, area, x, 20 + distance * i / steps).commit()
                }
                if (hold)
                    hold()
                touch.release(0, area, x, 20 + distance).commit()
            } else if (gesture === "wheel") {
                // The wheel pulls from rest.
                tryVerify(() => area.parent.resting, 5000, "the wheel at rest")
                for (let i = 0; i < notches; ++i)
                    mouseWheel(area, x, area.height / 2, 0, 120)
            } else if (gesture === "button") {
                mouseClick(findChild(area, "emptyView").actionButton)
            } else {
                keyClick(Qt.Key_F5)
            }
        }

        // Started while the server was out of reach the view shows its empty state;
        // once the server is back, a pull reloads it, in every state of the view:
        // a drag down (mouse or touch) let go past the top, the wheel turned up
        // past the top, or F5.
        function test_pullToRefresh_data() {
            return [
                { tag: "empty view, mouse", from: "emptyView", gesture: "mouse" },
                { tag: "empty view, touch", from: "emptyView", gesture: "touch" },
                { tag: "empty view, wheel", from: "emptyView", gesture: "wheel" },
                { tag: "empty view, F5", from: "emptyView", gesture: "key" },
                { tag: "empty view, its button", from: "emptyView", gesture: "button" },
                { tag: "list, mouse", from: "sessionList", gesture: "mouse" },
                { tag: "list, touch", from: "sessionList", gesture: "touch" },
                { tag: "list, wheel", from: "sessionList", gesture: "wheel" },
                { tag: "missing key, mouse", from: "missingKeyView", gesture: "mouse", key: "" },
                { tag: "missing key, wheel", from: "missingKeyView", gesture: "wheel", key: "" },
                { tag: "skeleton, touch", from: "skeleton", gesture: "touch", held: true },
                { tag: "skeleton, wheel", from: "skeleton", gesture: "wheel", held: true },
            ]
        }

        function test_pullToRefresh(data) {
            EntryTesting.store("sessions", [])
            EntryTesting.serveFixtures()
            EntryTesting.setServerDown(data.from === "emptyView")
            EntryTesting.holdLoads(data.held === true)
            if (data.key !== undefined)
                EntryTesting.setApiKey(data.key)
            const view = makeEntry({})
            tryVerify(() => findChild(view, data.from) !== null, 10000)
            if (data.held)
                tryVerify(() => EntryTesting.sessionLoads() === 1, 5000, "the first load asked for")
            else
                tryVerify(() => !view.controller.isLoading, 10000)
            EntryTesting.setServerDown(false)
            const content = findChild(view, "content")
            const loads = EntryTesting.sessionLoads()
            pull(content, data.gesture, 260, 3, () => {
                // Pulled past the top: the arrow shows whole in the gap above the content.
                const area = findChild(view, "refreshable")
                const mark = findChild(view, "refreshMark")
                verify(area !== null && mark !== null, "a pull shows how far it is")
                verify(area.pull >= area.threshold, "pulled " + area.pull)
                verify(mark.visible)
                compare(mark.opacity, 1)
                verify(mark.y >= 0 && mark.y + mark.height <= area.pull, "arrow at " + mark.y)
            })
            tryVerify(() => EntryTesting.sessionLoads() > loads, 5000, "no reload")
            EntryTesting.holdLoads(false)
            if (data.from === "emptyView" || data.from === "skeleton")
                tryVerify(() => findChild(view, "sessionList") !== null, 10000)
            tryVerify(() => content.item.verticalOvershoot === 0, 5000, "back at the top")
        }

        // A pull short of the threshold, and the wheel that only brings the list to
        // its top or turns one notch past it, reload nothing.
        function test_shortPullsDoNotRefresh_data() {
            return [
                { tag: "short drag", gesture: "mouse", distance: 40 },
                { tag: "short touch", gesture: "touch", distance: 40 },
                { tag: "one notch", gesture: "wheel", notches: 1 },
                { tag: "scrolled up to the top", gesture: "wheel", notches: 2, scrolled: true },
            ]
        }

        function test_shortPullsDoNotRefresh(data) {
            EntryTesting.store("sessions", [])
            EntryTesting.serveFixtures()
            const view = makeEntry({})
            // Short enough for the list to scroll.
            view.anchors.fill = undefined
            view.width = stage.width
            view.height = 320
            tryVerify(() => findChild(view, "sessionList") !== null, 10000)
            tryVerify(() => !view.controller.isLoading, 10000)
            const area = findChild(view, "content")
            const list = findChild(view, "sessionList")
            if (data.scrolled) {
                mouseWheel(area, area.width / 2, area.height / 2, 0, -120)
                tryVerify(() => !list.atYBeginning)
            }
            const loads = EntryTesting.sessionLoads()
            pull(area, data.gesture, data.distance, data.notches)
            tryVerify(() => list.verticalOvershoot === 0, 5000, "back at the top")
            compare(EntryTesting.sessionLoads(), loads)
            verify(findChild(view, "sessionList") !== null)
        }

        // The card: its button 8 below the card's top, 16 from each side, 49 high,
        // over a shadow; and the view's container is the shared one at first.
        function test_newConversationCardAndContainer() {
            const view = makeEntry({})
            const card = findChild(view.stack, "newConversationCard")
            const button = card.button
            compare(button.mapToItem(card, 0, 0).y, 8)
            compare(button.x, 16)
            compare(button.width, card.width - 32)
            compare(button.height, 49)
            verify(button.label.layer.enabled)
            tryVerify(() => findChild(card, "cardShadow") !== null)
            verify(EntryTesting.isSharedContainer(view.container))
        }

        // The card's notice, on its material, reads at 4.5:1 or more on its
        // drawn pixels, light and dark.
        function test_cardNoticeReads_data() {
            return [{ tag: "light", scheme: Ui.ColorScheme.light }, { tag: "dark", scheme: Ui.ColorScheme.dark }]
        }
        function test_cardNoticeReads(data) {
            const view = makeEntry({})
            const card = findChild(view.stack, "newConversationCard")
            card.Environment.colorScheme = data.scheme
            const notice = findChild(card, "notice")
            verify(notice.visible && notice.text.length > 0)
            verify(FrameTesting.waitForFrame(card))
            const contrast = FrameTesting.textContrast(notice)
            verify(contrast >= 4.5, "the notice reads at " + contrast.toFixed(2))
        }

        function test_hostToolbarItemSitsInTheBar() {
            const view = makeEntry({ "toolbar": hostToolbar })
            const item = findChild(view.stack, "hostItem")
            verify(item !== null)
            const bar = findChild(view.stack, "trailingItem")
            verify(bar.item === item)
            const inBar = item.mapToItem(view, 0, 0)
            verify(inBar.y < 44, "in the bar")
            verify(inBar.x > view.width / 2, "trailing")
        }

        function test_darkHostGetsLightScreens() {
            stage.Environment.colorScheme = Ui.ColorScheme.dark
            try {
                const view = makeEntry({})
                compare(view.stack.scheme, Ui.ColorScheme.light)
                compare(view.stack.currentItem.Environment.colorScheme, Ui.ColorScheme.light)
            } finally {
                stage.Environment.colorScheme = undefined
            }
        }

        // The loaded list (the devserver's sessions), a search with and without a
        // hit, and a loaded list without a key.
        function test_loadedScreens_data() {
            return [
                { tag: "list", name: "entry-list", search: "", view: "sessionList", rows: 4 },
                { tag: "list, host theme", name: "entry-list-host-theme", search: "", view: "sessionList", rows: 4,
                  hostTheme: true },
                { tag: "search hit", name: "entry-search-hit", search: "ВОЗВРАТ", view: "sessionList", rows: 2 },
                { tag: "search miss", name: "entry-search-miss", search: "нет такого", view: "sessionList", rows: 0 },
                { tag: "search hit, host theme", name: "entry-search-hit-host-theme", search: "ВОЗВРАТ",
                  view: "sessionList", rows: 2, hostTheme: true },
                { tag: "search miss, host theme", name: "entry-search-miss-host-theme", search: "нет такого",
                  view: "sessionList", rows: 0, hostTheme: true },
                { tag: "missing key", name: "entry-missing-key", search: "", key: "", view: "missingKeyView" },
                { tag: "missing key, host theme", name: "entry-missing-key-host-theme", search: "", key: "",
                  view: "missingKeyView", hostTheme: true },
            ]
        }

        function test_loadedScreens(data) {
            EntryTesting.store("sessions", [])
            EntryTesting.serveFixtures()
            if (data.key !== undefined)
                EntryTesting.setApiKey(data.key)
            if (data.hostTheme)
                ThemeTesting.installHostTheme()
            try {
                const view = makeEntry({})
                tryVerify(() => findChild(view, data.view) !== null, 10000)
                if (data.rows !== undefined) {
                    const list = findChild(view, data.view)
                    findChild(view, "searchBar").searchText = data.search
                    tryCompare(list, "count", data.rows)
                    compare(view.controller.state, MivoraContentController.State.list)
                }
                stage.capture(testCase, data.name)
            } finally {
                ThemeTesting.installDefaultTheme()
            }
        }

        // A pushed chat page (its skeleton's redacted texts among it) is drawn,
        // and the scheme then set and reset around it, also while it moves.
        function test_schemeResetAfterAChatPageWasPushed_data() {
            return [{ tag: "stage", on: "stage" }, { tag: "root view", on: "root" }, { tag: "chat page", on: "page" },
                    { tag: "stage after back", on: "stage", back: true },
                    { tag: "stage during back", on: "stage", back: true, moving: true }]
        }

        function test_schemeResetAfterAChatPageWasPushed(data) {
            const value = EntryTesting.session(entryTest.sessionRecord("thread-8", "Заказ №8", "Доставка", "2024-03-05T10:00:00.000Z"))
            const view = makeEntry({})
            view.stack.currentItem.Navigation.append(value)
            tryVerify(() => view.stack.depth === 2 && !view.stack.view.busy)
            const page = view.stack.currentItem
            waitForRendering(view)
            if (data.back) {
                view.stack.controller.goBack()
                if (!data.moving)
                    tryVerify(() => view.stack.depth === 1 && !view.stack.view.busy)
            }
            const item = data.on === "stage" ? stage : data.on === "root" ? view : page
            item.Environment.colorScheme = Ui.ColorScheme.dark
            waitForRendering(view)
            item.Environment.colorScheme = undefined
            waitForRendering(view)
            tryVerify(() => !view.stack.view.busy)
            compare(view.stack.depth, data.back ? 1 : 2)
            if (!data.back)
                compare(view.stack.currentItem.Environment.colorScheme, Ui.ColorScheme.light)
        }

        function test_routeOpensItsPageAtStart_data() {
            return [{ tag: "session", session: true }, { tag: "foreign value", session: false }]
        }

        function test_routeOpensItsPageAtStart(data) {
            const value = data.session
                ? EntryTesting.session(entryTest.sessionRecord("thread-7", "Заказ №42", "Доставка", "2024-03-05T10:00:00.000Z"))
                : "a value no destination shows"
            const view = makeEntry({ "route": [value] })
            tryVerify(() => view.stack.depth === 2 && !view.stack.view.busy)
            if (data.session) {
                // The chat of that session (its header is the chat's, not a bar title).
                tryVerify(() => view.stack.currentItem.item && view.stack.currentItem.item.arguments.header === "Заказ №42")
                compare(view.stack.currentItem.title, undefined)
                verify(findChild(view.stack, "unavailableView") === null)
            } else {
                tryVerify(() => findChild(view.stack, "unavailableView") !== null)
                stage.capture(testCase, "entry-unavailable")
                ThemeTesting.installHostTheme()
                stage.capture(testCase, "entry-unavailable-host-theme")
                ThemeTesting.installDefaultTheme()
            }
            // Back shows the list's page.
            view.stack.controller.goBack()
            tryVerify(() => view.stack.depth === 1 && !view.stack.view.busy)
            compare(view.stack.currentItem.objectName, "entryPage")
        }

        // Offline, the chooser says the threads could not be loaded and offers
        // the reload, which shows it is under way and, once the server is
        // back, fills the chooser.
        function test_threadDialogOfflineOffersTheReload() {
            EntryTesting.store("threads", [])
            EntryTesting.serveFixtures()
            EntryTesting.setServerDown(true)
            const view = makeEntry({})
            tryVerify(() => !view.controller.isLoading && !view.controller.threadsLoading, 10000)
            const card = findChild(view.stack, "newConversationCard")
            mouseClick(card.button)
            tryVerify(() => card.dialog.opened)
            tryVerify(() => findChild(card.dialog.contentItem, "threadsFailed") !== null, 5000, "no word why it is empty")
            const failed = findChild(card.dialog.contentItem, "threadsFailed")
            verify(failed.message.indexOf("Не удалось загрузить") === 0, failed.message)
            verify(failed.actionButton !== null)
            compare(failed.actionButton.label.text, "Обновить")
            stage.capture(testCase, "entry-thread-dialog-offline")

            // A reload that fails again at once shows that it runs, long
            // enough to be seen, then says it failed again, ready for another try.
            const placeholder = findChild(card.dialog.contentItem, "threadsPlaceholder")
            const faces = []
            const record = () => faces.push({ "name": placeholder.item ? placeholder.item.objectName : "",
                                              "at": Date.now() })
            placeholder.itemChanged.connect(record)
            const failedHeight = placeholder.height
            mouseClick(failed.actionButton)
            compare(placeholder.item.objectName, "threadsLoading")
            compare(placeholder.height, failedHeight, "the dialog jumps in size")
            tryVerify(() => placeholder.item && placeholder.item.objectName === "threadsFailed"
                      && !placeholder.item.actionButton.isRunning, 5000, "the failure again")
            placeholder.itemChanged.disconnect(record)
            const loading = faces.findIndex(face => face.name === "threadsLoading")
            verify(loading >= 0, "the reload showed nothing: " + JSON.stringify(faces))
            const back = faces.findIndex((face, index) => index > loading && face.name === "threadsFailed")
            verify(back > loading)
            verify(faces[back].at - faces[loading].at >= card.minimumLoading - 20,
                   "the load showed for " + (faces[back].at - faces[loading].at) + " ms")
            verify(card.dialog.opened)

            EntryTesting.setServerDown(false)
            EntryTesting.holdLoads(true)
            mouseClick(findChild(card.dialog.contentItem, "threadsFailed").actionButton)
            tryVerify(() => findChild(card.dialog.contentItem, "threadsLoading") !== null, 5000, "the load under way")
            EntryTesting.holdLoads(false)
            tryVerify(() => findChild(card.dialog.contentItem, "threadChoice0") !== null, 10000)
            compare(findChild(card.dialog.contentItem, "threadsPlaceholder").active, false)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !card.dialog.visible)
        }

        // F5 held starts one reload, whatever the keyboard's auto-repeat sends;
        // a reload asked while one runs (F5 again, the empty view's button)
        // joins it and starts no load; once it has ended, F5 reloads again.
        function test_heldF5ReloadsOnce_data() {
            return [{ tag: "list", from: "sessionList" }, { tag: "empty view", from: "emptyView" }]
        }
        function test_heldF5ReloadsOnce(data) {
            EntryTesting.store("sessions", [])
            EntryTesting.serveFixtures()
            EntryTesting.setServerDown(data.from === "emptyView")
            const view = makeEntry({})
            tryVerify(() => findChild(view, data.from) !== null && !view.controller.isLoading, 10000)
            const loads = EntryTesting.sessionLoads()
            EntryTesting.holdLoads(true)
            verify(KeyTesting.deliver(view, Qt.Key_F5, true, false))
            // The X server's auto-repeat: a release and a press, both marked so.
            for (let i = 0; i < 6; ++i) {
                KeyTesting.deliver(view, Qt.Key_F5, false, true)
                KeyTesting.deliver(view, Qt.Key_F5, true, true)
            }
            KeyTesting.deliver(view, Qt.Key_F5, false, false)
            tryVerify(() => EntryTesting.sessionLoads() === loads + 1, 5000, "no reload")
            verify(view.controller.isRefreshing)
            // Asked again while it runs: joined.
            keyClick(Qt.Key_F5)
            if (data.from === "emptyView") {
                const button = findChild(view, "emptyView").actionButton
                mouseClick(button)
                verify(button.isRunning, "the button does not show the reload it joined")
            }
            compare(EntryTesting.sessionLoads(), loads + 1, "a reload asked while one ran started loads")
            EntryTesting.holdLoads(false)
            tryVerify(() => !view.controller.isRefreshing, 10000)
            if (data.from === "emptyView")
                tryVerify(() => !findChild(view, "emptyView").actionButton.isRunning, 5000, "the joined reload never ended")
            compare(EntryTesting.sessionLoads(), loads + 1)
            keyClick(Qt.Key_F5)
            tryVerify(() => EntryTesting.sessionLoads() === loads + 2, 5000, "no reload after the first ended")

            // Repeats the platform did not mark (an X server's release and
            // press of one timestamp, read apart by a busy application, after
            // the keyboard's delay), each after the reload before it has
            // ended: still one reload.
            // Ended: its loads have, and a turn later it says so.
            const idle = () => {
                wait(0)
                return !view.controller.isRefreshing && !view.controller.threadsLoading
            }
            tryVerify(idle, 10000)
            let stamp = 1000000
            KeyTesting.send(view, Qt.Key_F5, true, false, 0, stamp)
            for (let i = 0; i < 4; ++i) {
                tryVerify(idle, 10000)
                stamp += i === 0 ? 500 : 40
                KeyTesting.send(view, Qt.Key_F5, false, false, 0, stamp)
                KeyTesting.send(view, Qt.Key_F5, true, false, 0, stamp)
            }
            KeyTesting.send(view, Qt.Key_F5, false, false, 0, stamp + 40)
            tryVerify(idle, 10000)
            compare(EntryTesting.sessionLoads(), loads + 3, "the held key's repeats reloaded")
            // A press of its own (a later timestamp) reloads.
            KeyTesting.send(view, Qt.Key_F5, true, false, 0, stamp + 300)
            KeyTesting.send(view, Qt.Key_F5, false, false, 0, stamp + 380)
            tryVerify(() => EntryTesting.sessionLoads() === loads + 4, 5000, "a new press did not reload")
        }

        // A reload with the server out of reach says it failed (the empty view
        // names why it is empty, a notice shows over the card) and stays ready for
        // another try; the empty view's button is busy while its reload runs,
        // takes no press meanwhile, and the view stays in place.
        function test_aFailedReloadSaysSo_data() {
            return [
                { tag: "empty view, its button", from: "emptyView", gesture: "button" },
                { tag: "empty view, F5", from: "emptyView", gesture: "key" },
                { tag: "list, F5", from: "sessionList", gesture: "key" },
                { tag: "list, wheel", from: "sessionList", gesture: "wheel" },
            ]
        }
        function test_aFailedReloadSaysSo(data) {
            EntryTesting.store("sessions", [])
            EntryTesting.serveFixtures()
            EntryTesting.setServerDown(data.from === "emptyView")
            const view = makeEntry({})
            tryVerify(() => findChild(view, data.from) !== null && !view.controller.isLoading, 10000)
            const notice = findChild(view, "reloadFailedNotice")
            verify(!notice.visible, "a notice before any reload")
            notice.duration = 1000
            if (data.from === "emptyView")
                verify(findChild(view, "emptyView").message.indexOf("Не удалось загрузить") === 0,
                       "the empty view does not say why")
            EntryTesting.setServerDown(true)
            const content = findChild(view, "content")
            for (let round = 0; round < 2; ++round) {
                const loads = EntryTesting.sessionLoads()
                EntryTesting.holdLoads(true)
                pull(content, data.gesture, 260, 3)
                tryVerify(() => EntryTesting.sessionLoads() === loads + 1, 5000, "no reload, round " + round)
                // The view stays while the reload runs.
                verify(findChild(view, data.from) !== null, "replaced while reloading")
                verify(findChild(view, "skeleton") === null)
                if (data.gesture === "button") {
                    const button = findChild(view, "emptyView").actionButton
                    verify(button.isRunning, "the button is not busy")
                    compare(button.opacity, 0.5)
                    mouseClick(button)
                    compare(EntryTesting.sessionLoads(), loads + 1, "a busy button started loads")
                }
                EntryTesting.holdLoads(false)
                tryVerify(() => notice.visible && notice.opacity === 1, 5000, "a failed reload said nothing, round " + round)
                compare(findChild(notice, "toastText").text, "Не удалось обновить список. Попробуйте ещё раз.")
                verify(findChild(view, data.from) !== null)
                if (data.gesture === "button")
                    verify(!findChild(view, "emptyView").actionButton.isRunning, "not ready for another try")
                if (round === 0)
                    stage.capture(testCase, "entry-reload-failed-" + data.from)
                tryVerify(() => !notice.visible, 10000, "the notice stays")
            }
            // The server back: the next reload loads.
            EntryTesting.setServerDown(false)
            const loads = EntryTesting.sessionLoads()
            pull(content, data.gesture, 260, 3)
            tryVerify(() => EntryTesting.sessionLoads() > loads, 5000)
            tryVerify(() => findChild(view, "sessionList") !== null && !view.controller.sessionsFailed, 10000)
            verify(!notice.visible)
        }

        function test_threadDialog() {
            EntryTesting.store("threads", [])
            const view = makeEntry({})
            const card = findChild(view.stack, "newConversationCard")
            mouseClick(card.button)
            tryVerify(() => card.dialog.opened)
            compare(findChild(card.dialog.contentItem, "threadChoice0"), null)
            // The threads land while it is open.
            EntryTesting.landThreads(view.controller, [
                { "_id": "thread-sales", "name": "Продажи", "ownerId": "owner-1" },
                { "_id": "thread-unnamed" }
            ])
            tryVerify(() => findChild(card.dialog.contentItem, "threadChoice1") !== null)
            compare(findChild(card.dialog.contentItem, "threadChoice0").contentItem.text, "Продажи")
            compare(findChild(card.dialog.contentItem, "threadChoice1").contentItem.text, "thread-unnamed")
            stage.capture(testCase, "entry-thread-dialog")
            ThemeTesting.installHostTheme()
            stage.capture(testCase, "entry-thread-dialog-host-theme")
            ThemeTesting.installDefaultTheme()
            mouseClick(findChild(card.dialog.contentItem, "threadChoice1"))
            tryVerify(() => view.stack.depth === 2 && !view.stack.view.busy)
            verify(!card.dialog.visible)
            tryVerify(() => view.stack.currentItem.item && view.stack.currentItem.item.arguments.header === "thread-unnamed")
        }

        // The chooser closes as a desktop dialog does, without a choice: on
        // Escape, and on a click outside it (which reaches nothing under it);
        // it opens again on the next tap.
        function test_threadDialogClosesWithoutAChoice_data() {
            return [{ tag: "escape" }, { tag: "click outside" }]
        }
        function test_threadDialogClosesWithoutAChoice(data) {
            EntryTesting.store("threads", [])
            const view = makeEntry({})
            const card = findChild(view.stack, "newConversationCard")
            EntryTesting.landThreads(view.controller, [{ "_id": "thread-sales", "name": "Продажи" }])
            for (let round = 0; round < 2; ++round) {
                mouseClick(card.button)
                tryVerify(() => card.dialog.opened, 5000, "opens, round " + round)
                if (data.tag === "escape") {
                    keyClick(Qt.Key_Escape)
                } else {
                    // Above the dialog, on the search bar.
                    const search = findChild(view.stack, "searchBar")
                    const above = search.mapToItem(stage, search.width / 2, search.height / 2)
                    verify(above.y < card.dialog.contentItem.mapToItem(stage, 0, 0).y - 20, "outside the dialog")
                    mouseClick(stage, above.x, above.y)
                    verify(!search.field.activeFocus, "the click reaches nothing under it")
                }
                tryVerify(() => !card.dialog.visible, 5000, "closes, round " + round)
                compare(view.stack.depth, 1, "nothing chosen")
            }
        }

        // Each listed row carries the company's key, the user and its session's
        // identifier (none for a session whose message has none).
        function test_rowsCarryTheirIdentifiers() {
            EntryTesting.store("sessions", [])
            EntryTesting.setApiKey("key-7")
            EntryTesting.serveFixtures()
            const view = makeEntry({})
            tryVerify(() => findChild(view, "sessionList") !== null, 10000)
            const list = findChild(view, "sessionList")
            tryCompare(list, "count", 4)
            const rows = {}
            for (let i = 0; i < list.count; ++i) {
                const row = findChild(list, "sessionRow" + i)
                verify(row !== null)
                rows[row.threadId] = row
            }
            for (const [threadId, sessionId] of [["thread-orders", "session-1"], ["thread-support", "session-0"]]) {
                compare(rows[threadId].companyId, "key-7", threadId)
                compare(rows[threadId].userId, "user-1", threadId)
                compare(rows[threadId].sessionId, sessionId, threadId)
            }
        }

        // A row pushes its page once: tapped anywhere, or by Return, Enter or
        // Space once Tab has brought the focus to it.
        function test_rowTapsPushOnce_data() {
            return [{ tag: "badge", name: "badge" }, { tag: "title", name: "header" },
                    { tag: "description", name: "description" }, { tag: "double click", name: "header", twice: true },
                    { tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter },
                    { tag: "Space", key: Qt.Key_Space }]
        }

        function test_rowTapsPushOnce(data) {
            const stack = createTemporaryObject(rowStack, stage)
            tryVerify(() => stack.currentItem !== null && !stack.view.busy)
            const row = stack.currentItem.row
            const part = data.key ? row : findChild(row, data.name)
            verify(part !== null)
            if (data.key) {
                row.forceActiveFocus(Qt.TabFocusReason)
                keyClick(data.key)
            } else if (data.twice)
                mouseDoubleClickSequence(part, 4, 4)
            else
                mouseClick(part, 4, 4)
            tryCompare(stack, "opened", 1)
            tryVerify(() => !stack.view.busy)
            compare(stack.depth, 2)
            compare(stack.opened, 1)
        }

        // Tab reaches the search field and rings its capsule, as it does
        // every control.
        function test_tabReachesTheSearchField() {
            const scene = createTemporaryObject(searchScene, stage)
            scene.before.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(scene.search.field.activeFocus, "Tab does not reach the field")
            const ring = findChild(scene.search, "focusRing")
            verify(ring !== null && ring.visible, "no focus mark")
            // Around the capsule, not the whole bar.
            const capsule = findChild(scene.search, "bar")
            const box = ring.mapToItem(capsule, 0, 0, ring.width, ring.height)
            verify(box.x < 0 && box.x > -8 && box.width > capsule.width && box.width < capsule.width + 16,
                   "ring " + JSON.stringify(box) + " around " + capsule.width)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(scene.before.activeFocus)
            verify(!ring.visible, "the ring stays after the focus left")
        }

        function test_longHeaderElidesTimeVisible() {
            const stack = createTemporaryObject(rowStack, stage)
            tryVerify(() => stack.currentItem !== null && !stack.view.busy)
            const row = stack.currentItem.row
            const header = findChild(row, "header")
            const time = findChild(row, "time")
            compare(time.text, "вчера")
            verify(header.truncated)
            verify(header.lineCount === 1)
            const headerRight = header.mapToItem(row, header.width, 0).x
            const timeLeft = time.mapToItem(row, 0, 0).x
            verify(headerRight <= timeLeft)
            verify(timeLeft + time.width <= row.width)
            const description = findChild(row, "description")
            verify(description.lineCount <= 2)
            stage.capture(testCase, "entry-row")
        }

        // The badge's symbol casts the sticker shadow: a hard line one point below
        // it, darker than the badge (the symbol's own edges only lighten it).
        function test_badgeSymbolCastsTheStickerShadow() {
            const stack = createTemporaryObject(rowStack, stage)
            tryVerify(() => stack.currentItem !== null && !stack.view.busy)
            const badge = findChild(stack.currentItem.row, "badge")
            waitForRendering(stage)
            // The stage's grab: that of an item nested in a page is not where the item is.
            const shot = grabImage(stage)
            const origin = badge.mapToItem(stage, 0, 0)
            const luminance = c => 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b
            const plain = luminance(badge.color)
            let shaded = 0
            for (let y = 10; y < badge.height - 10; ++y) {
                for (let x = 10; x < badge.width - 10; ++x) {
                    if (luminance(shot.pixel(origin.x + x, origin.y + y)) < plain * 0.8)
                        ++shaded
                }
            }
            verify(shaded >= 10, "pixels in the symbol's shadow: " + shaded)
        }

        function test_sameThreadSameColour() {
            const stack = createTemporaryObject(rowStack, stage)
            tryVerify(() => stack.currentItem !== null)
            const row = stack.currentItem.row
            const colour = findChild(row, "badge").color
            row.threadId = "another thread, another colour"
            row.threadId = "thread-1"
            verify(Qt.colorEqual(findChild(row, "badge").color, colour))
        }
    }
}
