import QtQuick
import QtTest
import MivoraChat
import MivoraTesting

Item {
    id: root
    width: 390
    height: 640

    property int pagesMade: 0
    property int modelsMade: 0

    ScreenshotStage {
        id: stage
        anchors.fill: parent
    }

    // A screen for an integer: a page with a model of its own.
    Component {
        id: numberPage
        Rectangle {
            property var value
            readonly property string title: "Screen " + value
            readonly property QtObject model: QtObject {
                Component.onCompleted: root.modelsMade++
            }
            color: SystemPalette_.color(SystemPalette_.Role.secondaryBackground, Environment.colorScheme)
            Component.onCompleted: root.pagesMade++
            Text {
                anchors.centerIn: parent
                text: parent.title
                textFormat: Text.PlainText
                font: Fonts.style(Fonts.TextStyle.title)
                color: SystemPalette_.color(SystemPalette_.Role.label, parent.Environment.colorScheme)
            }
        }
    }

    // A screen that keeps the light scheme, as the chat does.
    Component {
        id: lightPage
        Rectangle {
            property var value
            readonly property string title: "Light"
            Environment.colorScheme: Ui.ColorScheme.light
            color: SystemPalette_.color(SystemPalette_.Role.background, Environment.colorScheme)
        }
    }

    Component {
        id: stackComponent
        NBNavigationStack {
            anchors.fill: parent
            emptyView: Component {
                ContentUnavailableView {
                    objectName: "empty"
                    symbol: "envelope.open"
                    message: "Nothing to show"
                }
            }
            root: Component {
                Item {
                    readonly property string title: "Sessions"
                    readonly property bool within: Environment.isWithinNavigationStack
                    property alias link: link
                    property alias details: details

                    NBNavigationDestination {
                        valueType: "Int"
                        destination: numberPage
                    }
                    NBNavigationDestination {
                        valueType: "Bool"
                        destination: lightPage
                    }
                    NBNavigationDestination {
                        id: details
                        Rectangle {
                            objectName: "details"
                            color: "teal"
                        }
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 12
                        NBNavigationLink {
                            id: link
                            text: "Open screen 7"
                            value: 7
                        }
                        NBNavigationLink {
                            text: "A link without a value"
                        }
                    }
                }
            }
        }
    }

    TestCase {
        id: testCase
        name: "NavigationStack"
        when: windowShown

        function init() {
            root.pagesMade = 0
            root.modelsMade = 0
        }

        function cleanup() {
            stage.Environment.useNavigationStack = undefined
            stage.Environment.colorScheme = undefined
        }

        function makeStack() {
            const stack = createTemporaryObject(stackComponent, stage)
            tryVerify(() => stack.depth === 1 && stack.currentItem !== null)
            waitForRendering(stack)
            return stack
        }

        function settle(stack) {
            tryVerify(() => !stack.view.busy)
        }

        function backButton(stack) {
            return findChild(stack, "backButton")
        }

        function test_stackFollowsThePath() {
            const stack = makeStack()
            verify(stack.view.get(0).within)
            stack.path = [1]
            settle(stack)
            compare(stack.depth, 2)
            compare(stack.currentItem.value, 1)
            // Three at once: only the top page is made.
            stack.path = [1, 2, 3]
            settle(stack)
            compare(stack.depth, 4)
            compare(stack.currentItem.value, 3)
            compare(root.pagesMade, 2)
            compare(root.modelsMade, 2)
            // Back to the second: made when it is shown.
            stack.path = [1, 2]
            settle(stack)
            compare(stack.currentItem.value, 2)
            compare(root.pagesMade, 3)
            // Another value on top: the common prefix stays.
            const first = stack.view.get(1)
            stack.path = [1, 5]
            settle(stack)
            compare(stack.depth, 3)
            compare(stack.view.get(1), first)
            compare(stack.currentItem.value, 5)
            // A page that leaves keeps its value while it moves out.
            const leaving = stack.currentItem
            stack.path = []
            verify(stack.view.busy)
            compare(leaving.value, 5)
            settle(stack)
            compare(stack.depth, 1)
            // A value of a type without a destination shows the empty view.
            stack.path = ["text"]
            settle(stack)
            compare(stack.currentItem.objectName, "empty")
        }

        function test_backStepsCutThePath() {
            const stack = makeStack()
            stack.path = [1, 2, 3]
            settle(stack)
            mouseClick(backButton(stack))
            settle(stack)
            compare(stack.path, [1, 2])
            compare(stack.depth, 3)
            keyClick(Qt.Key_Left, Qt.AltModifier)
            settle(stack)
            compare(stack.path, [1])
            mouseClick(stack, stack.width / 2, stack.height / 2, Qt.BackButton)
            settle(stack)
            compare(stack.path, [])
            compare(stack.depth, 1)
            verify(!backButton(stack).visible)
        }

        // Alt+Left held goes back one page, whatever the keyboard's
        // auto-repeat sends.
        function test_heldAltLeftGoesBackOnce() {
            const stack = makeStack()
            stack.path = [1, 2, 3]
            settle(stack)
            verify(KeyTesting.deliver(stack, Qt.Key_Left, true, false, Qt.AltModifier))
            for (let i = 0; i < 4; ++i) {
                KeyTesting.deliver(stack, Qt.Key_Left, false, true, Qt.AltModifier)
                KeyTesting.deliver(stack, Qt.Key_Left, true, true, Qt.AltModifier)
                settle(stack)
            }
            KeyTesting.deliver(stack, Qt.Key_Left, false, false, Qt.AltModifier)
            settle(stack)
            compare(stack.path, [1, 2])
            // Unmarked repeats (a release and a press of one timestamp, after
            // the keyboard's delay, then every 40 ms): the same.
            let stamp = 1000000
            KeyTesting.send(stack, Qt.Key_Left, true, false, Qt.AltModifier, stamp)
            settle(stack)
            for (let i = 0; i < 3; ++i) {
                stamp += i === 0 ? 500 : 40
                KeyTesting.send(stack, Qt.Key_Left, false, false, Qt.AltModifier, stamp)
                KeyTesting.send(stack, Qt.Key_Left, true, false, Qt.AltModifier, stamp)
                settle(stack)
            }
            KeyTesting.send(stack, Qt.Key_Left, false, false, Qt.AltModifier, stamp + 40)
            settle(stack)
            compare(stack.path, [1])
        }

        // Quick presses of synthetic input, each let go before the next in
        // the same millisecond: each goes back.
        function test_quickAltLeftPressesGoBackEach() {
            const stack = makeStack()
            stack.path = [1, 2, 3]
            settle(stack)
            const stamp = 1000000
            for (let i = 0; i < 2; ++i) {
                verify(KeyTesting.send(stack, Qt.Key_Left, true, false, Qt.AltModifier, stamp))
                KeyTesting.send(stack, Qt.Key_Left, false, false, Qt.AltModifier, stamp)
                settle(stack)
            }
            compare(stack.path, [1])
        }

        function test_doubleTapPushesOnce() {
            const stack = makeStack()
            const link = stack.view.get(0).link
            mouseClick(link)
            mouseClick(link)
            verify(stack.view.busy)
            settle(stack)
            compare(stack.path, [7])
            compare(stack.depth, 2)
            compare(root.pagesMade, 1)
            // Once the page is in, another push of the same value pushes again.
            link.clicked()
            settle(stack)
            compare(stack.path, [7, 7])
        }

        function test_linkWithoutValueDoesNothing() {
            const stack = makeStack()
            const link = stack.view.get(0).link
            link.value = undefined
            mouseClick(link)
            wait(0)
            compare(stack.path, [])
            compare(stack.depth, 1)
        }

        function test_compatibleRouteStepsThroughSeveralScreens() {
            stage.Environment.useNavigationStack = Ui.UseNavigationStackPolicy.never
            const stack = makeStack()
            verify(!stack.view.get(0).within)
            stack.path = [1, 2, 3]
            // The first screen comes at once, the others one per pause.
            tryCompare(stack, "depth", 3)
            compare(stack.path, [1, 2])
            tryCompare(stack, "depth", 4, 3000)
            compare(stack.path, [1, 2, 3])
            settle(stack)
            compare(root.pagesMade, 3)
        }

        function test_localDestinationFollowsItsFlag() {
            const stack = makeStack()
            const details = stack.view.get(0).details
            details.isPresented = true
            settle(stack)
            compare(stack.currentItem.objectName, "details")
            compare(stack.path.length, 1)
            mouseClick(backButton(stack))
            settle(stack)
            verify(!details.isPresented)
            compare(stack.depth, 1)
        }

        // The bar takes the scheme of the page shown: a page keeping the light
        // scheme under a dark system has a light bar; back, the bar is dark again.
        function test_barTakesThePageScheme() {
            stage.Environment.colorScheme = Ui.ColorScheme.dark
            const stack = makeStack()
            const bar = findChild(stack, "backButton").parent
            const title = findChild(bar, "title")
            compare(bar.scheme, Ui.ColorScheme.dark)
            const darkTitle = String(title.color)
            stack.path = [true]
            settle(stack)
            compare(stack.currentItem.title, "Light")
            compare(bar.scheme, Ui.ColorScheme.light)
            verify(String(title.color) !== darkTitle)
            compare(String(title.color), String(SystemPalette_.color(SystemPalette_.Role.label, Ui.ColorScheme.light)))
            waitForRendering(stack)
            stage.capture(testCase, "navigation-stack-light-page")
            stage.Environment.colorScheme = Ui.ColorScheme.dark
            stack.path = []
            settle(stack)
            compare(bar.scheme, Ui.ColorScheme.dark)
            compare(String(title.color), darkTitle)
        }

        function test_screenshot() {
            const stack = makeStack()
            stack.path = [1, 2]
            settle(stack)
            stage.capture(testCase, "navigation-stack")
        }
    }
}
