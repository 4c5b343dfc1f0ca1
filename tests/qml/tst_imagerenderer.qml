import QtQuick
import QtTest
import MivoraChat
import MivoraTesting

Item {
    id: root
    width: 200
    height: 200

    ImageRenderer {
        id: renderer
        scale: 1
        content: Rectangle {
            id: pill
            width: 40
            height: 20
            radius: 10
            color: "red"
        }
    }

    Component {
        id: badgeComponent
        Rectangle {
            implicitWidth: 30
            implicitHeight: 12
            color: "blue"
        }
    }

    SignalSpy {
        id: changes
        target: renderer
        signalName: "changed"
    }

    TestCase {
        name: "ImageRenderer"
        when: windowShown

        function init() {
            renderer.scale = 1
            renderer.isOpaque = false
            renderer.label = ""
            pill.color = "red"
            changes.clear()
        }

        function test_drawsTheContentAtItsSize() {
            const image = renderer.uiImage
            compare(ImageTesting.size(image), Qt.size(40, 20))
            compare(ImageTesting.devicePixelRatio(image), 1)
            // The rounded corners leave the image transparent.
            compare(ImageTesting.pixel(image, 0, 0).a, 0)
            compare(ImageTesting.pixel(image, 39, 19).a, 0)
            const middle = ImageTesting.pixel(image, 20, 10)
            compare(middle.a, 1)
            compare(middle.r, 1)
            compare(middle.g, 0)
        }

        function test_opaqueImagesHaveNoTransparentCorners() {
            renderer.isOpaque = true
            const image = renderer.uiImage
            compare(ImageTesting.pixel(image, 0, 0).a, 1)
            compare(ImageTesting.pixel(image, 20, 10).r, 1)
        }

        function test_scaleMultipliesThePixels() {
            renderer.scale = 3
            const image = renderer.uiImage
            compare(ImageTesting.size(image), Qt.size(120, 60))
            compare(ImageTesting.devicePixelRatio(image), 3)
            compare(ImageTesting.pixel(image, 60, 30).r, 1)
        }

        function test_theDefaultScaleIsTheScreens() {
            const fresh = Qt.createQmlObject("import MivoraChat; ImageRenderer {}", root)
            compare(fresh.scale, Screen.devicePixelRatio)
            fresh.destroy()
        }

        function test_everyReadDrawsAnewAndNotifiesNothing() {
            compare(ImageTesting.pixel(renderer.uiImage, 20, 10).r, 1)
            pill.color = "blue"
            const second = ImageTesting.pixel(renderer.uiImage, 20, 10)
            compare(second.b, 1)
            compare(second.r, 0)
            compare(changes.count, 0)
        }

        function test_aFieldWriteNotifiesOnce() {
            renderer.label = "Pill"
            compare(changes.count, 1)
            renderer.label = "Pill"
            compare(changes.count, 1)
            compare(ImageTesting.description(renderer.uiImage), "Pill")
            compare(changes.count, 1)
        }

        function test_aComponentMakesTheItemAndItsImplicitSizeCounts() {
            const byComponent = Qt.createQmlObject("import MivoraChat; ImageRenderer { scale: 2 }", root)
            byComponent.content = badgeComponent
            const image = byComponent.uiImage
            compare(ImageTesting.size(image), Qt.size(60, 24))
            compare(ImageTesting.pixel(image, 30, 12).b, 1)
            byComponent.destroy()
        }

        function test_nothingToDrawGivesANullImage() {
            const empty = Qt.createQmlObject("import MivoraChat; ImageRenderer {}", root)
            verify(ImageTesting.isNull(empty.uiImage))
            empty.content = Qt.createQmlObject("import QtQuick; Item {}", empty)
            verify(ImageTesting.isNull(empty.uiImage))
            empty.destroy()
        }

        function test_aViewSharedAsAJpegFile() {
            const shared = ImageTesting.shareView(pill)
            compare(shared.extension, "jpg")
            verify(shared.isJpeg)
            compare(shared.size, Qt.size(40 * Screen.devicePixelRatio, 20 * Screen.devicePixelRatio))
        }
    }
}
