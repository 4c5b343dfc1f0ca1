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

    // Shown items to draw, among siblings.
    Column {
        id: shown
        x: 100
        Rectangle { id: shownA; objectName: "a"; width: 30; height: 20; color: "red" }
        Rectangle { id: shownB; objectName: "b"; width: 30; height: 20; color: "green" }
        Rectangle { id: shownC; objectName: "c"; width: 30; height: 20; color: "blue" }
    }
    Row {
        id: shownRow
        y: 100
        Rectangle { objectName: "a"; width: 20; height: 10; color: "red" }
        Rectangle { objectName: "b"; width: 20; height: 10; color: "green" }
        Rectangle { objectName: "c"; width: 20; height: 10; color: "blue" }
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

        function names(parent) {
            return Array.from(parent.children).map(child => child.objectName).join(" ")
        }

        // Drawing a shown item leaves it where it was among its siblings, and
        // its positioner places every sibling as before.
        function test_aShownItemKeepsItsPlace_data() {
            return [
                { tag: "first of a column", parent: shown, index: 0, axis: "y" },
                { tag: "middle of a column", parent: shown, index: 1, axis: "y" },
                { tag: "last of a column", parent: shown, index: 2, axis: "y" },
                { tag: "first of a row", parent: shownRow, index: 0, axis: "x" },
            ]
        }
        function test_aShownItemKeepsItsPlace(data) {
            const parent = data.parent
            const item = parent.children[data.index]
            const places = Array.from(parent.children).map(child => child[data.axis])
            compare(names(parent), "a b c")
            const drawer = Qt.createQmlObject("import MivoraChat; ImageRenderer { scale: 1 }", root)
            drawer.content = item
            const image = drawer.uiImage
            compare(ImageTesting.size(image), Qt.size(item.width, item.height))
            // The item itself, drawn from its own origin.
            const middle = ImageTesting.pixel(image, item.width / 2, item.height / 2)
            verify(Qt.colorEqual(middle, item.color), item.objectName + ": " + middle)
            compare(item.parent, parent)
            compare(names(parent), "a b c")
            waitForItemPolished(parent)
            compare(Array.from(parent.children).map(child => child[data.axis]), places)
            drawer.destroy()
        }

        function test_aViewSharedAsAJpegFile() {
            const shared = ImageTesting.shareView(pill)
            compare(shared.extension, "jpg")
            verify(shared.isJpeg)
            compare(shared.size, Qt.size(40 * Screen.devicePixelRatio, 20 * Screen.devicePixelRatio))
        }
    }
}
