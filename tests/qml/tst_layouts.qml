import QtQuick
import QtTest
import MivoraChat

Item {
    id: root
    width: 420
    height: 520

    property int built: 0

    ScreenshotStage {
        id: stage
        anchors.fill: parent
    }

    Component {
        id: chatButton
        Rectangle {
            required property var modelData
            implicitWidth: label.implicitWidth + 24
            implicitHeight: 34
            radius: 10
            color: SystemPalette_.color(SystemPalette_.Role.accent, Environment.colorScheme)
            Text {
                id: label
                anchors.centerIn: parent
                text: parent.modelData
                color: "white"
                font: Fonts.style(Fonts.TextStyle.subheadline)
            }
        }
    }

    Component {
        id: flowComponent
        FlowLayout {
            width: 300
            itemSpacing: 3
            model: ["Yes", "No", "Talk to an operator", "Pricing", "Delivery terms", "Thanks"]
            delegate: chatButton
        }
    }

    Component {
        id: boxesComponent
        FlowLayout {
            width: 100
            itemSpacing: 0
            Rectangle { width: 30; height: 40; color: "red" }
            Rectangle { width: 70; height: 10; color: "green" }
            Rectangle { width: 50; height: 20; color: "blue" }
        }
    }

    // A right-to-left host: the parent mirrors itself and everything inside.
    Component {
        id: mirroredComponent
        Item {
            property alias flow: flow
            property alias vflow: vflow
            width: 200
            height: 200
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            FlowLayout {
                id: flow
                width: 100
                itemSpacing: 0
                Rectangle { width: 30; height: 40; color: "red" }
                Rectangle { width: 70; height: 10; color: "green" }
                Rectangle { width: 50; height: 20; color: "blue" }
            }
            VFlowStack {
                id: vflow
                y: 80
                width: 200
                spacing: 5
                Rectangle { width: 60; height: 20; color: "red" }
                Rectangle { width: 60; height: 40; color: "green" }
                Rectangle { width: 100; height: 20; color: "blue" }
            }
        }
    }

    // Mirroring set on the layout alone.
    Component {
        id: selfMirroredComponent
        FlowLayout {
            width: 100
            itemSpacing: 5
            LayoutMirroring.enabled: true
            Rectangle { width: 30; height: 10; color: "red" }
        }
    }

    Component {
        id: growingComponent
        FlowLayout {
            width: 200
            itemSpacing: 0
        }
    }

    Component {
        id: boxComponent
        Rectangle {
            width: 20
            height: 20
            color: "orange"
        }
    }

    Component {
        id: vflowComponent
        VFlowStack {
            property alias first: first
            property alias tall: tall
            width: 200
            spacing: 5
            Rectangle { id: first; width: 60; height: 20; color: "red" }
            Rectangle { id: tall; width: 60; height: 40; color: "green" }
            Rectangle { width: 100; height: 20; color: "blue" }
        }
    }

    Component {
        id: unsizedComponent
        VFlowStack {
            Rectangle { width: 30; height: 20; color: "red" }
            Rectangle { width: 30; height: 20; color: "green" }
        }
    }

    Component {
        id: lazyComponent
        Item {
            property alias lazy: lazy
            property alias holder: holder
            width: 100
            height: 100
            Item {
                id: holder
                anchors.fill: parent
                visible: false
                LazyView {
                    id: lazy
                    anchors.fill: parent
                    Rectangle {
                        color: "purple"
                        Component.onCompleted: root.built += 1
                    }
                }
            }
        }
    }

    // A page of a document, shown as it is made (as a stack pushes it).
    Component {
        id: lazyDocumentComponent
        LazyView {
            id: page
            property var value
            width: 100
            height: 100
            source: Qt.resolvedUrl("LazyDocument.qml")
            properties: ({ "value": page.value })
        }
    }

    Component {
        id: firstAppearComponent
        Rectangle {
            id: view
            property int first: 0
            property int second: 0
            property int attached: 0
            width: 40
            height: 40
            visible: false
            OnFirstAppear.onAppeared: attached += 1
            OnFirstAppear { onAppeared: view.first += 1 }
            OnFirstAppear { onAppeared: view.second += 1 }
        }
    }

    TestCase {
        id: testCase
        name: "Layouts"
        when: windowShown

        // Layouts place their items in the polish pass before a frame.
        function settle(item) {
            tryVerify(() => !isPolishScheduled(item), 2000, "placed")
        }

        function test_flowPlacesChatButtonsInRows() {
            const flow = createTemporaryObject(flowComponent, stage, { x: 10, y: 10 })
            tryVerify(() => flow.children.length === 7)
            settle(flow)
            const items = []
            for (let i = 0; i < flow.children.length; ++i) {
                if (flow.children[i].modelData !== undefined)
                    items.push(flow.children[i])
            }
            compare(items.length, 6)
            // 3 in from the block's edges, 6 between neighbours.
            compare(items[0].x, 3)
            compare(items[0].y, 3)
            compare(items[1].x, items[0].x + items[0].width + 6)
            let rows = 1
            for (let i = 1; i < items.length; ++i) {
                verify(items[i].x + items[i].width + 3 <= 300 || items[i].x === 3, "row overflow at " + i)
                if (items[i].x === 3) {
                    ++rows
                    compare(items[i].y, items[i - 1].y + 34 + 6)
                }
            }
            verify(rows >= 2)
            compare(flow.implicitHeight, rows * 40)
            compare(flow.height, flow.implicitHeight)
        }

        function test_flowRowStartsBelowItsTallestItem() {
            const flow = createTemporaryObject(boxesComponent, stage)
            settle(flow)
            compare(flow.children[1].x, 30)
            compare(flow.children[2].x, 0)
            compare(flow.children[2].y, 40)
            compare(flow.implicitHeight, 60)
        }

        function xsOf(layout) {
            const xs = []
            for (let i = 0; i < layout.children.length; ++i)
                xs.push(layout.children[i].x)
            return xs
        }

        function test_rowsStartAtTheLeadingEdgeWhenMirrored() {
            const host = createTemporaryObject(mirroredComponent, stage)
            settle(host.flow)
            settle(host.vflow)
            // Rows run from the right edge; wrapping and rows are as left to right.
            compare(xsOf(host.flow), [70, 0, 50])
            compare(host.flow.children[2].y, 40)
            compare(xsOf(host.vflow), [140, 75, 100])
            compare(host.vflow.children[2].y, 45)
            // Trailing is the left edge.
            host.vflow.alignment = Qt.AlignRight | Qt.AlignTop
            tryVerify(() => host.vflow.children[0].x === 65, 2000, "trailing line")
            compare(xsOf(host.vflow), [65, 0, 0])

            // Turning mirroring off places them left to right again.
            host.LayoutMirroring.enabled = false
            tryVerify(() => host.flow.children[0].x === 0, 2000, "flow back to left to right")
            compare(xsOf(host.flow), [0, 30, 0])
            tryVerify(() => host.vflow.children[0].x === 75, 2000, "vflow back to left to right")

            const alone = createTemporaryObject(selfMirroredComponent, stage)
            settle(alone)
            compare(alone.children[0].x, 100 - 5 - 30)
        }

        function test_flowLaysOutOncePerFrame() {
            const flow = createTemporaryObject(growingComponent, stage)
            settle(flow)
            const before = flow.layoutCount
            for (let i = 0; i < 50; ++i)
                boxComponent.createObject(flow)
            verify(isPolishScheduled(flow))
            settle(flow)
            compare(flow.layoutCount, before + 1)
            compare(flow.implicitHeight, 5 * 20)
            // A width change places the items again.
            flow.width = 100
            tryCompare(flow, "implicitHeight", 10 * 20)
        }

        function test_vflowAlignments_data() {
            return [
                { tag: "leading top", alignment: Qt.AlignLeft | Qt.AlignTop, xs: [0, 65, 0], ys: [0, 0, 45] },
                { tag: "trailing bottom", alignment: Qt.AlignRight | Qt.AlignBottom, xs: [75, 140, 100],
                  ys: [20, 0, 45] },
                { tag: "centre", alignment: Qt.AlignCenter, xs: [37.5, 102.5, 50], ys: [10, 0, 45] },
                { tag: "justify baseline", alignment: Qt.AlignJustify | Qt.AlignBaseline, xs: [37.5, 102.5, 50],
                  ys: [10, 0, 45] }
            ]
        }

        function test_vflowAlignments(data) {
            const vflow = createTemporaryObject(vflowComponent, stage, { alignment: data.alignment })
            settle(vflow)
            for (let i = 0; i < 3; ++i) {
                compare(vflow.children[i].x, data.xs[i], "x of " + i)
                compare(vflow.children[i].y, data.ys[i], "y of " + i)
            }
            compare(vflow.implicitHeight, 40 + 5 + 20)
            // Lines follow the width they are placed in.
            vflow.width = 100
            tryCompare(vflow.children[1], "y", 25)
        }

        function test_vflowWithoutWidthPutsEachChildOnALine() {
            const vflow = createTemporaryObject(unsizedComponent, stage)
            settle(vflow)
            compare(vflow.children[1].y, 30)
            compare(vflow.implicitWidth, 30)
        }

        function test_lazyViewIsBuiltOnlyWhenShown() {
            root.built = 0
            const host = createTemporaryObject(lazyComponent, stage)
            waitForRendering(stage)
            wait(0)
            compare(root.built, 0)
            verify(!host.lazy.built)
            host.holder.visible = true
            tryCompare(root, "built", 1)
            compare(host.lazy.item.width, 100)
            // Hidden and shown again: built once.
            host.holder.visible = false
            host.holder.visible = true
            waitForRendering(stage)
            compare(root.built, 1)
        }

        function test_lazyViewBuildsADocumentWithItsProperties() {
            const page = createTemporaryObject(lazyDocumentComponent, stage, { "value": 7 })
            tryVerify(() => page.item !== null)
            compare(page.item.valueWhenMade, 7)
            compare(page.item.width, 100)
        }

        function test_onFirstAppearRunsEachActionOnce() {
            const view = createTemporaryObject(firstAppearComponent, stage)
            wait(0)
            compare(view.first, 0)
            view.visible = true
            tryCompare(view, "first", 1)
            compare(view.second, 1)
            compare(view.attached, 1)
            view.visible = false
            view.visible = true
            waitForRendering(view)
            compare(view.first, 1)
            compare(view.attached, 1)
            // A new view (a new identity) runs its actions again.
            const again = createTemporaryObject(firstAppearComponent, stage, { visible: true })
            tryCompare(again, "first", 1)
        }

        function test_screenshots() {
            const flow = createTemporaryObject(flowComponent, stage, { x: 10, y: 10 })
            const positions = [Qt.AlignLeft | Qt.AlignTop, Qt.AlignHCenter | Qt.AlignVCenter,
                               Qt.AlignRight | Qt.AlignBottom]
            for (let i = 0; i < positions.length; ++i) {
                const v = createTemporaryObject(vflowComponent, stage, { x: 10, y: 150 + i * 120,
                                                                         alignment: positions[i] })
                const frame = createTemporaryObject(frameComponent, stage, { x: 10, y: 150 + i * 120 })
            }
            const framed = createTemporaryObject(frameComponent, stage, { x: 10, y: 10, width: 300, height: 130 })
            waitForRendering(stage)
            stage.capture(testCase, "flow-layouts")
        }

        Component {
            id: frameComponent
            Rectangle {
                width: 200
                height: 65
                color: "transparent"
                border.color: "gray"
            }
        }
    }
}
