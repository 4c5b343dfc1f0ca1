import QtQuick
import QtQuick.Templates as T
import QtTest
import MivoraChat
import MivoraTesting

Item {
    id: root
    width: 390
    height: 640

    ScreenshotStage {
        id: stage
        anchors.fill: parent

        Item {
            id: scope
            anchors.fill: parent

            PresentationDestination {
                id: sheet
                valueType: "Product"
                style: Ui.PresentationStyle.sheet
                Rectangle {
                    property var value
                    objectName: "sheetContent"
                    color: "transparent"
                    Text {
                        anchors.centerIn: parent
                        text: parent.value ? parent.value.title : ""
                        textFormat: Text.PlainText
                        font: Fonts.style(Fonts.TextStyle.title)
                        color: SystemPalette_.color(SystemPalette_.Role.label, parent.Environment.colorScheme)
                    }
                }
            }

            PresentationDestination {
                id: cover
                valueType: "Camera"
                style: Ui.PresentationStyle.fullScreenCover
                Rectangle {
                    id: coverContent
                    property var value
                    readonly property color foreground: SystemPalette_.color(SystemPalette_.Role.label,
                                                                             coverContent.Environment.colorScheme)
                    color: "transparent"
                    Text {
                        anchors.centerIn: parent
                        text: "Camera " + (coverContent.value ? coverContent.value.id : "")
                        textFormat: Text.PlainText
                        font: Fonts.style(Fonts.TextStyle.title)
                        color: coverContent.foreground
                    }
                    T.AbstractButton {
                        objectName: "closeCover"
                        x: 16
                        y: 16
                        width: 44
                        height: 44
                        contentItem: SymbolImage { name: "xmark"; color: coverContent.foreground; size: 24 }
                        onClicked: Environment.dismiss()
                    }
                }
            }

            AlertContext {
                id: alerts
            }
            AlertPresenter {
                id: presenter
                context: alerts
            }

            Column {
                anchors.centerIn: parent
                spacing: 16
                PresentationLink {
                    id: sheetLink
                    valueType: "Product"
                    value: ({ "id": 1, "title": "Blue kettle" })
                    text: "Product details"
                }
                PresentationLink {
                    id: coverLink
                    valueType: "Camera"
                    value: ({ "id": 3 })
                    text: "Open camera"
                }
                PresentationLink {
                    id: withoutValue
                    valueType: "Product"
                    text: "No product"
                }
                PresentationLink {
                    id: undeclared
                    valueType: "Invoice"
                    value: 12
                    text: "Invoice"
                }
            }
        }
    }

    TestCase {
        id: testCase
        name: "Presentation"
        when: windowShown

        function settled(declaration) {
            tryVerify(() => declaration.popup.opened && !declaration.popup.enter.running)
        }

        function closed(declaration) {
            tryVerify(() => !declaration.popup.visible)
            verify(!declaration.isPresented)
        }

        function test_sheetFromTheBottomClosesOnOutsidePressOrEscape() {
            mouseClick(sheetLink)
            settled(sheet)
            const popup = sheet.popup
            const topLeft = popup.contentItem.mapToItem(null, 0, 0)
            compare(topLeft.x, 0)
            compare(topLeft.y, sheet.sheetTopGap)
            compare(popup.width, root.width)
            compare(popup.height, root.height - sheet.sheetTopGap)
            compare(sheet.content.value.title, "Blue kettle")
            // A press inside keeps it; one above it closes it.
            mouseClick(sheet.content, 10, 10)
            wait(50)
            verify(popup.opened)
            mouseClick(stage, root.width / 2, 10)
            closed(sheet)

            mouseClick(sheetLink)
            settled(sheet)
            keyClick(Qt.Key_Escape)
            closed(sheet)
        }

        function test_coverFillsTheWindowAndClosesOnlyFromItsContent() {
            mouseClick(coverLink)
            settled(cover)
            const popup = cover.popup
            const topLeft = popup.contentItem.mapToItem(null, 0, 0)
            compare(topLeft.x, 0)
            compare(topLeft.y, 0)
            compare(popup.width, root.width)
            compare(popup.height, root.height)
            keyClick(Qt.Key_Escape)
            mouseClick(cover.content, root.width / 2, root.height / 2)
            wait(50)
            verify(popup.opened)
            mouseClick(findChild(cover.content, "closeCover"))
            closed(cover)
        }

        function test_linksWithoutValueOrDeclarationPresentNothing() {
            verify(!withoutValue.enabled)
            mouseClick(withoutValue)
            mouseClick(undeclared)
            wait(50)
            verify(!sheet.popup.visible)
            verify(!cover.popup.visible)
        }

        function alertTexts() {
            const texts = []
            for (const text of [presenter.contentItem.children[0], presenter.contentItem.children[1]])
                texts.push(text.visible ? text.text : null)
            return texts
        }

        function test_alertsShowTheirTextsAndButton() {
            AlertTesting.showPlainError(alerts, "The upload failed", "Close")
            tryVerify(() => presenter.opened)
            compare(alertTexts(), ["The upload failed", null])
            // A later alert while one is shown takes its place.
            AlertTesting.showPlainError(alerts, "The retry failed", "Close")
            tryVerify(() => alertTexts()[0] === "The retry failed")
            verify(presenter.opened)
            const close = findChild(presenter.footer, "alertButton0")
            compare(close.text, "Close")
            mouseClick(close)
            tryVerify(() => !presenter.visible)
            verify(!alerts.isActive)

            // An error with texts of its own shows them and its own button.
            AlertTesting.showNetworkError(alerts)
            tryVerify(() => presenter.opened)
            compare(alertTexts()[0], presenter.shown.title)
            verify(presenter.shown.title !== "")
            verify(alertTexts()[1] !== null)
            verify(findChild(presenter.footer, "alertButton0").text !== "Ignored")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !presenter.visible)
            verify(!alerts.isActive)

            // No content: an empty title and the standard button.
            const empty = createTemporaryObject(emptyAlerts, scope)
            empty.context.isActive = true
            tryVerify(() => empty.opened)
            compare(empty.shown.title, "")
            compare(findChild(empty.footer, "alertButton0").text, "OK")
            mouseClick(findChild(empty.footer, "alertButton0"))
            tryVerify(() => !empty.visible)
        }

        Component {
            id: emptyAlerts
            AlertPresenter {
                context: AlertContext {}
            }
        }

        function test_screenshots() {
            mouseClick(sheetLink)
            settled(sheet)
            stage.capture(testCase, "presentation-sheet", root.parent)
            keyClick(Qt.Key_Escape)
            closed(sheet)

            mouseClick(coverLink)
            settled(cover)
            stage.capture(testCase, "presentation-cover", root.parent)
            mouseClick(findChild(cover.content, "closeCover"))
            closed(cover)

            AlertTesting.showNetworkError(alerts)
            tryVerify(() => presenter.opened && !presenter.enter.running)
            stage.capture(testCase, "error-alert", root.parent)
            mouseClick(findChild(presenter.footer, "alertButton0"))
            tryVerify(() => !presenter.visible)
        }
    }
}
