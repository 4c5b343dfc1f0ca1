import QtQuick
import QtTest
import MivoraChat
import MivoraTesting

Item {
    id: root
    width: 400
    height: 400

    Component {
        id: scrollComponent
        OffsetObservingScrollView {
            width: 200
            height: 200
            Column {
                Repeater {
                    model: 20
                    Rectangle { width: 200; height: 50; color: index % 2 ? "#ddd" : "#bbb" }
                }
            }
        }
    }

    Component {
        id: horizontalComponent
        OffsetObservingScrollView {
            width: 200
            height: 100
            axes: Qt.Horizontal
            Row {
                Repeater {
                    model: 10
                    Rectangle { width: 60; height: 100; color: index % 2 ? "#ddd" : "#bbb" }
                }
            }
        }
    }

    Component {
        id: frameComponent
        Item {
            id: outer
            property alias box: box
            property var frames: []
            property var named: []
            property var positions: []
            property var innerPositions: []
            x: 10
            y: 10
            width: 300
            height: 300
            CoordinateSpace.name: "outer"

            Rectangle {
                id: box
                x: 20
                y: 30
                width: 0
                height: 40
                color: "red"
                FrameObserver {
                    coordinateSpace: CoordinateSpace.Kind.global
                    onFrameChanged: frame => outer.frames.push(frame)
                }
                NamedFrameObserver {
                    coordinateSpace: "outer"
                    onFrameChanged: frame => outer.named.push(frame)
                }
            }

            PositionObservingView {
                id: positionView
                x: 100
                y: 5
                coordinateSpace: "outer"
                onPositionChanged: outer.positions.push(position)
                Item {
                    width: 50
                    height: 50
                    PositionObservingView {
                        x: 7
                        y: 9
                        coordinateSpace: "outer"
                        onPositionChanged: outer.innerPositions.push(position)
                        Rectangle { width: 10; height: 10; color: "blue" }
                    }
                }
            }

            function movePositionView() {
                positionView.x = 150
            }
        }
    }

    TestCase {
        id: testCase
        name: "Observers"
        when: windowShown

        function test_scrollOffsets() {
            const view = createTemporaryObject(scrollComponent, root)
            verify(FrameTesting.waitForFrame(view))
            compare(view.offset, Qt.point(0, 0))
            view.contentY = 40
            tryCompare(view, "offset", Qt.point(0, 40))
            // Pulled 30 past the top.
            view.contentY = -30
            tryCompare(view, "offset", Qt.point(0, -30))
        }

        function test_scrollByDragging() {
            const view = createTemporaryObject(scrollComponent, root)
            verify(FrameTesting.waitForFrame(view))
            mouseDrag(view, 100, 150, 0, -60)
            tryVerify(() => view.offset.y > 0 && !view.moving)
            tryCompare(view, "offset", Qt.point(0, view.contentY))
        }

        function test_horizontalOffset() {
            const view = createTemporaryObject(horizontalComponent, root)
            verify(FrameTesting.waitForFrame(view))
            view.contentX = 70
            tryCompare(view, "offset", Qt.point(70, 0))
        }

        function test_frameObserverSkipsEmptyFramesAndFollowsMoves() {
            const host = createTemporaryObject(frameComponent, root)
            verify(FrameTesting.waitForFrame(host))
            wait(0)
            compare(host.frames.length, 0, "zero width: no call")
            host.box.width = 60
            tryCompare(host.frames, "length", 1)
            compare(host.frames[0], Qt.rect(30, 40, 60, 40))
            // An ancestor moves: the frame in the window's space follows.
            host.x = 50
            tryCompare(host.frames, "length", 2)
            compare(host.frames[1], Qt.rect(70, 40, 60, 40))
            // Redrawn in place: no call.
            host.box.color = "green"
            verify(FrameTesting.waitForFrame(host))
            compare(host.frames.length, 2)
        }

        function test_namedFrameObserverReportsEveryChangeLater() {
            const host = createTemporaryObject(frameComponent, root)
            // The empty frame is reported too, in the named space.
            tryCompare(host.named, "length", 1)
            compare(host.named[0], Qt.rect(20, 30, 0, 40))
            host.box.width = 10
            tryCompare(host.named, "length", 2)
            compare(host.named[1], Qt.rect(20, 30, 10, 40))
            host.box.width = 20
            tryCompare(host.named, "length", 3)
            compare(host.named[2], Qt.rect(20, 30, 20, 40))
            // Moving the named space itself moves nothing inside it.
            host.x = 80
            verify(FrameTesting.waitForFrame(host))
            wait(0)
            compare(host.named.length, 3)
        }

        function test_positionsInANamedSpace() {
            const host = createTemporaryObject(frameComponent, root)
            tryCompare(host.positions, "length", 1)
            compare(host.positions[0], Qt.point(100, 5))
            tryCompare(host.innerPositions, "length", 1)
            compare(host.innerPositions[0], Qt.point(107, 14))
            // An outer view moves: both report their own origin.
            host.movePositionView()
            tryCompare(host.innerPositions, "length", 2)
            compare(host.innerPositions[1], Qt.point(157, 14))
            compare(host.positions[host.positions.length - 1], Qt.point(150, 5))
        }
    }
}
