import QtQuick
import QtTest
import MivoraChat

Item {
    id: root
    width: 400
    height: 520

    ScreenshotStage {
        id: stage
        anchors.fill: parent
    }

    Component {
        id: anchorComponent
        Rectangle {
            property alias popover: popover
            property alias spy: spy
            x: 150
            y: 40
            width: 100
            height: 40
            radius: 8
            color: SystemPalette_.color(SystemPalette_.Role.accent, Environment.colorScheme)
            Text { anchors.centerIn: parent; text: "Video"; color: "white" }

            FloatingPopover {
                id: popover
                content: Component {
                    Rectangle {
                        property var item
                        implicitWidth: 200
                        implicitHeight: 100
                        color: "black"
                        Text {
                            anchors.centerIn: parent
                            text: parent.item && parent.item.title !== undefined ? parent.item.title : String(parent.item)
                            textFormat: Text.PlainText
                            color: "white"
                        }
                    }
                }
            }

            SignalSpy {
                id: spy
                target: popover.popup
                signalName: "aboutToShow"
            }
        }
    }

    Component {
        id: unsizedComponent
        Item {
            property alias popover: popover
            x: 180
            y: 10
            width: 40
            height: 20
            FloatingPopover {
                id: popover
                content: Component { Item {} }
            }
        }
    }

    TestCase {
        id: testCase
        name: "FloatingPopover"
        when: windowShown

        function test_presentsOnItemChangesOnly() {
            const anchor = createTemporaryObject(anchorComponent, stage)
            anchor.popover.item = { id: 1, title: "First" }
            tryVerify(() => anchor.popover.shown)
            compare(anchor.spy.count, 1)
            // Under the anchor, centred, at the content's implicit size.
            const popup = anchor.popover.popup
            compare(popup.width, 200)
            compare(popup.height, 100)
            compare(popup.y, anchor.height + anchor.popover.arrowSize)
            compare(popup.x, (anchor.width - 200) / 2)
            // The same identity again (an unrelated update): nothing is presented anew.
            anchor.popover.item = { id: 1, title: "First, changed" }
            anchor.popover.isPresented = false
            anchor.width = 120
            waitForRendering(stage)
            compare(anchor.spy.count, 1)
            verify(anchor.popover.shown)
            // Another identity: presented anew with the new item.
            anchor.popover.item = { id: 2, title: "Second" }
            tryCompare(anchor.spy, "count", 2)
            tryVerify(() => anchor.popover.shown)
            // Cleared by the caller: closed.
            anchor.popover.item = null
            tryVerify(() => !anchor.popover.shown)
        }

        function textShown(item, text) {
            if (item.text === text && item.visible)
                return true
            for (let i = 0; i < item.children.length; ++i) {
                if (textShown(item.children[i], text))
                    return true
            }
            return false
        }

        // However it leaves, the popover shrinks and fades over frames, not in
        // one turn; a replacement opens once the old one has left.
        function test_leavesAnimated_data() {
            return [
                { tag: "cleared", leave: anchor => anchor.popover.item = null },
                { tag: "replaced", leave: anchor => anchor.popover.item = { id: 2, title: "Second" } },
                { tag: "press outside", leave: anchor => mouseClick(stage, 20, 380) },
                { tag: "Escape", leave: anchor => keyClick(Qt.Key_Escape) },
            ]
        }
        function test_leavesAnimated(data) {
            const anchor = createTemporaryObject(anchorComponent, stage)
            const popup = anchor.popover.popup
            anchor.popover.item = { id: 1, title: "First" }
            tryVerify(() => anchor.popover.shown && !popup.enter.running)
            // Every value it takes, frame by frame, up to the end of its exit.
            const frames = []
            let left = false
            // What of the exit had been drawn when a replacement began to open.
            let beforeReplacement = null
            const note = () => {
                if (!left)
                    frames.push({ opacity: popup.opacity, scale: popup.scale, visible: popup.visible })
            }
            popup.opacityChanged.connect(note)
            popup.scaleChanged.connect(note)
            popup.aboutToShow.connect(() => {
                if (!left)
                    beforeReplacement = frames.map(f => f.opacity)
                left = true
            })
            popup.closed.connect(() => left = true)
            data.leave(anchor)
            verify(popup.visible, "still drawn as it starts to leave")
            verify(!anchor.popover.shown)
            compare(anchor.spy.count, 1, "nothing opened in the same turn")
            tryVerify(() => left, 5000, "left")
            verify(frames.every(f => f.visible), "drawn while it leaves")
            // Away from where it started (1) and where it ends (0.9), several times.
            const moving = frames.filter(f => f.scale < 0.998 && Math.abs(f.scale - 0.9) > 0.002)
            verify(moving.length >= 2, "shrinks over frames: " + frames.map(f => f.scale))
            verify(frames.some(f => f.opacity > 0.02 && f.opacity < 0.98),
                   "fades over frames: " + frames.map(f => f.opacity))
            verify(frames.every((f, i) => i === 0 || f.opacity <= frames[i - 1].opacity + 0.01),
                   "never comes back: " + frames.map(f => f.opacity))
            compare(frames[frames.length - 1].opacity, 0)
            if (data.tag === "replaced") {
                verify(beforeReplacement !== null && beforeReplacement.length > 0
                       && beforeReplacement[beforeReplacement.length - 1] === 0,
                       "the replacement opens once the old one has faded out: " + beforeReplacement)
                tryVerify(() => anchor.popover.shown)
                compare(anchor.spy.count, 2)
                verify(textShown(popup.contentItem, "Second"), "the content built from the new item")
            } else {
                verify(!popup.visible)
                compare(anchor.spy.count, 1)
                compare(anchor.popover.item, null)
            }
        }

        function test_outsidePressClears() {
            const anchor = createTemporaryObject(anchorComponent, stage)
            const dismissed = createTemporaryObject(spyComponent, testCase, { target: anchor.popover,
                                                                               signalName: "dismissed" })
            anchor.popover.item = "Clip"
            tryVerify(() => anchor.popover.shown)
            mouseClick(stage, 20, 380)
            tryVerify(() => !anchor.popover.shown)
            compare(anchor.popover.item, null)
            compare(dismissed.count, 1)
        }

        function test_flagForm() {
            const anchor = createTemporaryObject(anchorComponent, stage)
            anchor.popover.isPresented = true
            tryVerify(() => anchor.popover.shown)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !anchor.popover.shown)
            compare(anchor.popover.isPresented, false)
        }

        function test_contentWithoutSizeGetsTheDefault() {
            const host = createTemporaryObject(unsizedComponent, stage)
            host.popover.isPresented = true
            tryVerify(() => host.popover.shown)
            compare(host.popover.popup.width, 300)
            compare(host.popover.popup.height, 400)
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        // On a black page the dark popover's edge stands out, also round a black content.
        function test_darkPopoverEdgeReads() {
            stage.Environment.colorScheme = Ui.ColorScheme.dark
            const anchor = createTemporaryObject(anchorComponent, stage)
            anchor.popover.item = { id: 3, title: "Player" }
            tryVerify(() => anchor.popover.shown)
            tryVerify(() => !anchor.popover.popup.enter.running)
            waitForRendering(stage)
            const popup = anchor.popover.popup
            const shot = grabImage(root.parent)
            const at = popup.contentItem.mapToItem(root.parent, 0, popup.contentItem.height / 2)
            const page = stage.color
            let best = 1
            for (let x = Math.floor(at.x) - 4; x <= at.x + 2; ++x)
                best = Math.max(best, ChatThemeProvider.contrast(shot.pixel(x, Math.round(at.y)), page))
            stage.Environment.colorScheme = undefined
            verify(best >= 4.5, "edge contrast " + best)
        }

        // The content keeps inside the body's rounded corners: its black does
        // not show in a corner, while its middle is black.
        function test_contentInsideTheRoundedCorners() {
            const anchor = createTemporaryObject(anchorComponent, stage)
            anchor.popover.item = { id: 4, title: "" }
            tryVerify(() => anchor.popover.shown)
            tryVerify(() => !anchor.popover.popup.enter.running)
            waitForRendering(stage)
            const content = anchor.popover.popup.contentItem
            const shot = grabImage(root.parent)
            const corner = content.mapToItem(root.parent, 1.5, content.height - 1.5)
            const middle = content.mapToItem(root.parent, content.width / 2, content.height / 4)
            compare(String(shot.pixel(Math.round(middle.x), Math.round(middle.y))), "#000000")
            verify(Qt.colorEqual(shot.pixel(Math.round(corner.x), Math.round(corner.y)), "black") === false,
                   "corner " + shot.pixel(Math.round(corner.x), Math.round(corner.y)))
        }

        function test_screenshot() {
            const anchor = createTemporaryObject(anchorComponent, stage)
            anchor.popover.item = { id: 7, title: "Player" }
            tryVerify(() => anchor.popover.shown)
            tryVerify(() => !anchor.popover.popup.enter.running)
            // The popover lies in the window's overlay, outside the stage.
            stage.capture(testCase, "popover", root.parent)
        }
    }
}
