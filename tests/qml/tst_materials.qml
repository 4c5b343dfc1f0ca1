import QtQuick
import QtTest
import MivoraChat
import MivoraTesting

Item {
    id: root
    width: 400
    height: 560

    ScreenshotStage {
        id: stage
        anchors.fill: parent
    }

    Component {
        id: screenComponent
        Item {
            id: screen
            property alias backdrop: backdrop
            property alias list: list
            property int rows: 6
            anchors.fill: parent
            Environment.backdrop: backdrop

            Item {
                id: backdrop
                anchors.fill: parent
                PatternBackground {}
                Rectangle { x: 40; y: 60; width: 120; height: 300; radius: 60; color: "#ff3b30" }
                Rectangle { x: 220; y: 160; width: 140; height: 140; radius: 70; color: "#007aff" }
            }

            Flickable {
                id: list
                anchors.fill: parent
                contentHeight: column.height
                Column {
                    id: column
                    width: parent.width
                    spacing: 12
                    topPadding: 20
                    Repeater {
                        model: screen.rows
                        Item {
                            width: column.width
                            height: 60
                            Item {
                                x: 20
                                width: parent.width - 40
                                height: parent.height
                                MaterialBackground {
                                    blurStyle: index % 2 ? 18 : 13
                                    blur: 12
                                    radius: 16
                                    fill: "#1a000000"
                                    borderColor: index === 2 ? "white" : "transparent"
                                    borderWidth: index === 2 ? 1 : 0
                                }
                                Text {
                                    anchors.centerIn: parent
                                    text: "Material " + index
                                    color: index % 2 ? "white" : "black"
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: insetComponent
        Item {
            property alias background: background
            x: 10
            y: 10
            width: 100
            height: 40
            MaterialBackground {
                id: background
                blur: 6
                radius: 8
                fill: "blue"
                borderColor: "red"
                borderWidth: 1
            }
        }
    }

    Component {
        id: shadowsComponent
        // On grey at 40 %, where every preset shows.
        Rectangle {
            x: 10
            y: 10
            width: 380
            height: 90
            color: Qt.rgba(0.5, 0.5, 0.5, 0.4)
            Row {
                anchors.centerIn: parent
                spacing: 20
                Repeater {
                    model: [ViewShadowStyles.none, ViewShadowStyles.badge, ViewShadowStyles.sticker,
                        ViewShadowStyles.elevated]
                    Rectangle {
                        required property var modelData
                        width: 70
                        height: 70
                        radius: 20
                        color: SystemPalette_.color(SystemPalette_.Role.secondaryGroupedBackground,
                                                    Environment.colorScheme)
                        layer.enabled: true
                        layer.effect: Shadow { style: modelData }
                    }
                }
            }
        }
    }

    Component {
        id: buttonsComponent
        Column {
            property alias listButton: listButton
            property alias refresh: refresh
            x: 20
            y: 120
            width: 300
            spacing: 12
            StyledButton {
                id: listButton
                property int taps: 0
                width: parent.width
                label: Text { text: "Open the chat"; color: SystemPalette_.primary(Environment.colorScheme) }
                buttonStyle: Component { ListButtonStyle {} }
                onClicked: taps += 1
            }
            StyledButton {
                width: parent.width
                label: Text { text: "Pressed at 0.8"; color: SystemPalette_.primary(Environment.colorScheme) }
                buttonStyle: Component { ListButtonStyle { pressedOpacity: 0.8 } }
            }
            StyledButton {
                id: refresh
                label: SymbolLabel {
                    text: "Refresh"
                    symbol: "arrow.clockwise"
                    color: SystemPalette_.primary(Environment.colorScheme)
                }
                buttonStyle: Component { RefreshButtonStyle {} }
            }
            LabelButton {
                titleKey: "Button.Add"
                symbolName: "plus"
            }
        }
    }

    TestCase {
        id: testCase
        name: "Materials"
        when: windowShown

        function test_insetAtWidthOne() {
            const host = createTemporaryObject(insetComponent, stage)
            verify(FrameTesting.waitForFrame(host))
            const material = host.background.material
            const inner = material.mapToItem(host, 0, 0)
            compare(inner, Qt.point(1, 1))
            compare(material.width, 98)
            compare(material.height, 38)
            // The backed item keeps its size.
            compare(host.width, 100)
            compare(host.background.width, 100)
            const image = grabImage(host)
            // Sharp red border one pixel wide inside the frame; blue fill within.
            verify(image.pixel(1, 20).r > 0.8, "border at x=1")
            verify(image.pixel(4, 20).b > 0.8, "fill at x=4")
        }

        function test_oneBlurServesEveryMaterial() {
            const screen = createTemporaryObject(screenComponent, stage, { rows: 50 })
            verify(FrameTesting.waitForFrame(screen))
            let sampling = 0
            let sampler = null
            for (let i = 0; i < screen.list.contentItem.children[0].children.length; ++i) {
                const row = screen.list.contentItem.children[0].children[i]
                if (row.children.length === 0)
                    continue
                const background = row.children[0].children[0]
                if (background.material && background.material.sampler.sampling) {
                    ++sampling
                    sampler = background.material.sampler
                }
            }
            verify(sampling >= 8, "materials on screen blur: " + sampling)
            compare(sampler.blurCount, 1)
            // Scrolling moves what each samples, not the blur.
            screen.list.contentY = 200
            verify(FrameTesting.waitForFrame(screen))
            compare(sampler.blurCount, 1)
        }

        function test_backdropGoneBeforeItsMaterials() {
            const screen = createTemporaryObject(screenComponent, stage)
            const sampler = screen.list.contentItem.children[0].children[0].children[0].children[0].material.sampler
            tryVerify(() => sampler.sampling)
            compare(sampler.blurCount, 1)
            // The blur lets go of its source at once: it never reads a dead item.
            screen.backdrop.destroy()
            tryCompare(sampler, "blurCount", 0)
            screen.list.contentY = 40
            verify(FrameTesting.waitForFrame(screen))
            verify(screen.list.visible)
        }

        function test_noBackdropGivesTheTint() {
            const host = createTemporaryObject(insetComponent, stage)
            verify(!host.background.material.sampler.sampling)
            compare(host.background.material.color, SystemPalette_.blurStyle(18, host.Environment.colorScheme))
        }

        function test_listButtonTakesTapsAcrossTheRow() {
            const buttons = createTemporaryObject(buttonsComponent, stage)
            verify(FrameTesting.waitForFrame(buttons))
            const label = buttons.listButton.label
            compare(label.mapToItem(buttons.listButton, 0, 0).x, 0)
            // The empty part of the row.
            mouseClick(buttons.listButton, 280, buttons.listButton.height / 2)
            compare(buttons.listButton.taps, 1)
            mousePress(buttons.listButton, 280, 5)
            compare(buttons.listButton.contentItem.item.opacity, 0.5)
            mouseRelease(buttons.listButton, 280, 5)
            compare(buttons.listButton.contentItem.item.opacity, 1)
        }

        function test_refreshStyle() {
            const buttons = createTemporaryObject(buttonsComponent, stage)
            const style = buttons.refresh.contentItem.item
            const label = buttons.refresh.label
            compare(style.implicitWidth, label.implicitWidth + 16)
            compare(style.implicitHeight, label.implicitHeight + 12)
            const capsule = style.children[0]
            compare(capsule.opacity, 0.1)
            // The capsule's opacity follows the press with the spring, as the scale does.
            mousePress(buttons.refresh)
            verify(capsule.opacity < 0.2, "the opacity animates")
            tryCompare(capsule, "opacity", 0.2)
            tryCompare(style, "scale", 0.98)
            mouseRelease(buttons.refresh)
            verify(capsule.opacity > 0.1, "the opacity animates back")
            tryCompare(capsule, "opacity", 0.1)
        }

        function test_screenshots() {
            createTemporaryObject(screenComponent, stage)
            verify(FrameTesting.waitForFrame(stage))
            stage.capture(testCase, "materials")
        }

        function test_screenshotShadowsAndButtons() {
            createTemporaryObject(shadowsComponent, stage)
            createTemporaryObject(buttonsComponent, stage)
            verify(FrameTesting.waitForFrame(stage))
            stage.capture(testCase, "shadows-and-buttons")
        }
    }
}
