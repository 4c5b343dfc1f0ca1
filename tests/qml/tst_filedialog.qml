import QtQuick
import QtQuick.Templates as T
import QtTest
import MivoraChat
import MivoraTesting

// The attach flow's file dialog in a phone-wide window.
Item {
    id: root
    width: 390
    height: 700

    Component {
        id: importerComponent
        AttachmentsImporter {}
    }

    SignalSpy {
        id: accepted
        signalName: "accepted"
    }

    TestCase {
        id: testCase
        name: "FileDialog"
        when: windowShown

        function findNamed(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        // The visible, non-empty texts an item draws.
        function texts(item) {
            let found = []
            if (!item.visible)
                return found
            if (item.text !== undefined && item.textFormat !== undefined && item.text !== "")
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                found = found.concat(texts(item.children[i]))
            return found
        }

        // A file's row: its name, and its size and date side by side, none over
        // another and all inside the row; a click on it and Open pick it.
        function test_sizeAndDateNeverOverlap() {
            const file = AttachmentTesting.picture("Договор поставки.png", 400, 300)
            const importer = createTemporaryObject(importerComponent, root)
            const dialog = importer.fileDialog
            dialog.currentFolder = file.toString().substring(0, file.toString().lastIndexOf("/"))
            dialog.open()
            const overlay = importer.T.Overlay.overlay
            let row = null
            tryVerify(() => {
                const list = findNamed(overlay, "fileDialogListView")
                for (let i = 0; list && i < list.count && !row; ++i) {
                    const item = list.itemAtIndex(i)
                    if (item && item.fileName === "Договор поставки.png")
                        row = item
                }
                return row !== null && !row.ListView.view.moving
            }, 5000, "the file's row")
            waitForRendering(row)
            const drawn = texts(row).filter(t => t.text !== row.fileName)
            compare(drawn.length, 2, "size and date: " + drawn.map(t => t.text))
            const boxes = drawn.map(t => t.mapToItem(row, 0, 0, Math.min(t.width, t.contentWidth), t.height))
            for (let i = 0; i < 2; ++i)
                verify(boxes[i].x >= 0 && boxes[i].x + boxes[i].width <= row.width + 0.5,
                       drawn[i].text + " at " + boxes[i].x + "+" + boxes[i].width + " in " + row.width)
            const [a, b] = boxes
            const apart = a.x + a.width <= b.x || b.x + b.width <= a.x
                          || a.y + a.height <= b.y || b.y + b.height <= a.y
            verify(apart, "\"" + drawn[0].text + "\" " + a.x + "+" + a.width + " and \"" + drawn[1].text + "\" "
                   + b.x + "+" + b.width)

            accepted.target = dialog
            accepted.clear()
            mouseClick(row)
            // Picked, its texts still read on its fill.
            tryVerify(() => row.highlighted)
            const luminance = c => {
                const linear = v => v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
                return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b)
            }
            const fill = row.background.color
            for (const text of texts(row)) {
                const [light, dark] = [luminance(text.color), luminance(fill)].sort((x, y) => y - x)
                const contrast = (light + 0.05) / (dark + 0.05)
                verify(contrast >= 4.5, "\"" + text.text + "\" at " + contrast.toFixed(2) + ":1")
            }
            const open = texts(overlay).find(t => t.text === "Open")
            verify(open !== undefined)
            mouseClick(open)
            tryCompare(accepted, "count", 1)
            compare(dialog.selectedFile, file)
        }
    }
}
