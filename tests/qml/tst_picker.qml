import QtQuick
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

        // Something to tap under the sheets: counts what reaches it.
        Rectangle {
            id: below
            property int presses: 0
            property int taps: 0
            anchors.fill: parent
            z: -1
            color: "transparent"
            TapHandler {
                onPressedChanged: if (pressed) ++below.presses
                onTapped: ++below.taps
            }
        }
        PhotoPickerController {
            id: picker
            maxSelectionCount: 3
        }
        PhotoPickerController {
            id: onePicker
            maxSelectionCount: 1
        }
        PhotoPickerSheet {
            id: oneSheet
            parent: stage
            controller: onePicker
        }
        PhotoPickerSheet {
            id: sheet
            parent: stage
            controller: picker
        }
        PhotoPicker {
            id: button
            x: 20
            y: 20
            libraryRoots: [PickerTesting.pictureFolder(2)]
            label: Rectangle {
                objectName: "hostLabel"
                implicitWidth: 60
                implicitHeight: 30
                color: "green"
            }
        }
        QuickLookController {
            id: look
        }
        QuickLook {
            id: lookView
            parent: stage
            controller: look
        }
    }

    // A picture the pixmap loader fetches through the engine's network manager.
    Component {
        id: networkPicture
        Image {
            source: "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="
        }
    }

    TestCase {
        name: "PhotoPickerAndQuickLook"
        when: windowShown

        function cell(index) {
            return sheet.grid.itemAtIndex(index)
        }

        function mark(index) {
            const item = cell(index)
            for (let i = 0; i < item.children.length; ++i) {
                if (item.children[i].objectName === "selectionMark")
                    return item.children[i]
            }
            return null
        }

        function openPicker() {
            picker.libraryRoots = [PickerTesting.pictureFolder(8)]
            picker.isPresented = true
            tryVerify(() => picker.model !== null && !picker.model.loading)
            tryVerify(() => sheet.opened)
            tryVerify(() => cell(0) !== null)
        }

        function test_tapsSelectWithNumbersAndAddGivesThemInOrder() {
            openPicker()
            compare(sheet.grid.count, 9)
            stage.capture(this, "picker-grid", root)
            for (const index of [2, 0, 5, 7]) // the fourth is over the limit
                mouseClick(cell(index))
            compare(picker.model.selectedCount, 3)
            compare(cell(2).selectionNumber, 1)
            compare(cell(0).selectionNumber, 2)
            compare(cell(5).selectionNumber, 3)
            compare(cell(7).selectionNumber, 0)
            verify(mark(2).color !== mark(7).color)
            stage.capture(this, "picker-selected", root)
            mouseClick(cell(2)) // renumbers
            compare(cell(0).selectionNumber, 1)
            compare(cell(5).selectionNumber, 2)
            mouseClick(cell(2))
            const add = findChild(sheet.contentItem, "addButton")
            mouseClick(add)
            compare(picker.isPresented, false)
            compare(PickerTesting.fileNames(picker.selection), ["p0.jpg", "p5.jpg", "p2.jpg"])
            tryVerify(() => !sheet.visible)
        }

        // Taps on a sheet stay on it: the tap that picks (and closes a one-item
        // picker) reaches nothing below, nor do taps on its buttons.
        function test_tapsOnTheSheetReachNothingBelow() {
            onePicker.libraryRoots = [PickerTesting.pictureFolder(8)]
            onePicker.isPresented = true
            tryVerify(() => onePicker.model !== null && !onePicker.model.loading)
            tryVerify(() => oneSheet.opened)
            tryVerify(() => oneSheet.grid.itemAtIndex(1) !== null)
            below.presses = 0
            below.taps = 0
            mouseClick(oneSheet.grid.itemAtIndex(1))
            tryVerify(() => !oneSheet.visible)
            compare(PickerTesting.fileNames(onePicker.selection), ["p1.jpg"])
            compare(below.taps, 0)
            compare(below.presses, 0)
        }

        // The button shows the host's own label, dims while pressed and opens
        // on a click, and from the keyboard once it has focus.
        function test_buttonShowsTheHostsLabelAndOpensByMouseAndKeys_data() {
            return [{ tag: "click" }, { tag: "space", key: Qt.Key_Space }, { tag: "return", key: Qt.Key_Return },
                    { tag: "enter", key: Qt.Key_Enter }]
        }

        function test_buttonShowsTheHostsLabelAndOpensByMouseAndKeys(data) {
            const label = findChild(button, "hostLabel")
            verify(label !== null && label.visible)
            compare(button.width, 60)
            compare(button.height, 30)
            const shown = label.mapToItem(stage, 0, 0)
            compare(Qt.point(shown.x, shown.y), Qt.point(20, 20))
            if (data.key === undefined) {
                mousePress(button)
                verify(button.opacity < 1)
                verify(!button.isPresented)
                mouseRelease(button)
                compare(button.opacity, 1)
            } else {
                button.forceActiveFocus(Qt.TabFocusReason)
                verify(button.activeFocus)
                keyClick(data.key)
            }
            verify(button.isPresented)
            tryVerify(() => button.sheet.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !button.isPresented && !button.sheet.visible)
        }

        function test_anEmptyFolderSaysThereIsNothingAndWhere() {
            const folder = PickerTesting.emptyFolder()
            picker.libraryRoots = [folder]
            picker.isPresented = true
            tryVerify(() => picker.model !== null && !picker.model.loading)
            tryVerify(() => sheet.opened)
            const empty = findChild(sheet.contentItem, "emptyLibrary")
            verify(empty.visible)
            compare(sheet.grid.count, 0)
            compare(empty.title, "No Photos or Videos")
            verify(shown(empty.message).indexOf(folder) >= 0, empty.message)
            stage.capture(this, "picker-empty", root)
            mouseClick(findChild(sheet.contentItem, "cancelButton"))
            tryVerify(() => !sheet.visible)
            // With pictures, no empty state.
            openPicker()
            verify(!findChild(sheet.contentItem, "emptyLibrary").visible)
            mouseClick(findChild(sheet.contentItem, "cancelButton"))
            tryVerify(() => !sheet.visible)
        }

        // The Text item under `item` that shows `text`.
        function textShowing(item, text) {
            if (item.text === text && item.lineLaidOut !== undefined)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = textShowing(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        // A text as it reads: without the invisible marks that hold words together.
        function shown(text) {
            return text.replace(/[\u200b\u2060]/g, "")
        }

        // The lines `item` (a wrapped Text) draws: the text of each laid-out line,
        // found by its width (an item's lines tell their width, not their text).
        function drawnLines(item) {
            const widths = []
            const collect = line => {
                if (line.number === 0)
                    widths.length = 0
                widths.push(line.implicitWidth)
            }
            item.lineLaidOut.connect(collect)
            // Lays the text out again without changing where it breaks.
            item.lineHeight = 1.5
            item.lineHeight = 1
            item.lineLaidOut.disconnect(collect)
            const metrics = Qt.createQmlObject("import QtQuick; TextMetrics {}", item)
            metrics.font = item.font
            const text = item.text
            const lines = []
            let start = 0
            for (const width of widths) {
                while (text[start] === " ")
                    ++start
                let end = start
                for (let k = start + 1; k <= text.length; ++k) {
                    metrics.text = text.substring(start, k)
                    if (Math.abs(metrics.advanceWidth - width) < 0.75)
                        end = k
                }
                lines.push(text.substring(start, end))
                start = end
            }
            metrics.destroy()
            compare(start, text.length, "every character on a line: " + JSON.stringify(lines))
            return lines
        }

        // The empty state's message reads on the sheet (4.5:1 at least, light and
        // dark), and the folder's path in it breaks only after a separator, never
        // inside a folder's name.
        function test_emptyStateMessageReadsAndBreaksAtSeparators_data() {
            return [{ tag: "light", scheme: Ui.ColorScheme.light }, { tag: "dark", scheme: Ui.ColorScheme.dark }]
        }

        function test_emptyStateMessageReadsAndBreaksAtSeparators(data) {
            stage.Environment.colorScheme = data.scheme
            try {
                const folder = PickerTesting.emptyFolder(
                    "holiday-pictures-of-the-family/summer-and-autumn-2024/not-yet-sorted-or-renamed")
                picker.libraryRoots = [folder]
                picker.isPresented = true
                tryVerify(() => picker.model !== null && !picker.model.loading)
                tryVerify(() => sheet.opened)
                const empty = findChild(sheet.contentItem, "emptyLibrary")
                verify(empty.visible)
                const message = textShowing(empty, empty.message)
                verify(message !== null)
                verify(shown(message.text).indexOf(folder) >= 0, message.text)

                const ink = message.color
                const paper = sheet.background.color
                compare(paper.a, 1)
                const drawn = Qt.rgba(ink.r * ink.a + paper.r * (1 - ink.a), ink.g * ink.a + paper.g * (1 - ink.a),
                                      ink.b * ink.a + paper.b * (1 - ink.a), 1)
                const contrast = ChatThemeProvider.contrast(drawn, paper)
                verify(contrast >= 4.5, "contrast " + contrast.toFixed(2))

                // The sheet's first opening lays the message out before it has its width.
                tryVerify(() => message.width > 10 * message.font.pixelSize, 5000, "the message's width")
                const lines = drawnLines(message)
                verify(lines.length >= 4, JSON.stringify(lines))
                let at = 0
                for (let i = 0; i + 1 < lines.length; ++i) {
                    at = message.text.indexOf(lines[i], at) + lines[i].length
                    const before = shown(lines[i])
                    verify(before.endsWith("/") || message.text[at] === " ",
                           "a break inside a name: " + JSON.stringify(lines.map(shown)))
                }
                stage.capture(this, "picker-empty-" + data.tag, root)
            } finally {
                mouseClick(findChild(sheet.contentItem, "cancelButton"))
                tryVerify(() => !sheet.visible)
                stage.Environment.colorScheme = undefined
            }
        }

        // A still that does not decode shows a picture symbol in its cell (and
        // no warning); the others their picture.
        function test_aThumbnailThatDoesNotDecodeShowsASymbol() {
            const folder = PickerTesting.pictureFolder(1)
            const name = folder.split("/").pop()
            PickerTesting.file(name + "/broken.jpg", "plain words, no picture")
            PickerTesting.cutPicture(name + "/cut.png")
            picker.libraryRoots = [folder]
            picker.isPresented = true
            tryVerify(() => picker.model !== null && !picker.model.loading)
            tryVerify(() => sheet.opened)
            compare(sheet.grid.count, 4)
            const broken = { "broken.jpg": true, "cut.png": true, "p0.jpg": false }
            let seen = 0
            for (let index = 0; index < sheet.grid.count; ++index) {
                tryVerify(() => cell(index) !== null)
                const item = cell(index)
                if (item.isVideo)
                    continue
                ++seen
                const thumb = findChild(item, "thumbnail")
                tryVerify(() => thumb.status !== Image.Loading, 10000, item.fileName)
                compare(thumb.status, Image.Ready, item.fileName)
                compare(findChild(item, "thumbnailFailed").visible, broken[item.fileName], item.fileName)
                compare(thumb.implicitWidth > 0, !broken[item.fileName], item.fileName)
            }
            compare(seen, 3)
            stage.capture(this, "picker-broken-thumbnails", root)
            mouseClick(findChild(sheet.contentItem, "cancelButton"))
            tryVerify(() => !sheet.visible)
        }

        function test_escapeKeepsTheSelectionCancelEmptiesIt() {
            openPicker()
            const before = picker.selection.length
            mouseClick(cell(1))
            keyClick(Qt.Key_Escape)
            tryVerify(() => !picker.isPresented)
            compare(picker.selection.length, before)
            tryVerify(() => !sheet.visible)
            openPicker()
            mouseClick(findChild(sheet.contentItem, "cancelButton"))
            compare(picker.isPresented, false)
            compare(picker.selection.length, 0)
            tryVerify(() => !sheet.visible)
        }

        function test_quickLookPagesWithArrowsAndEscapeCloses() {
            const folder = PickerTesting.pictureFolder(1)
            const image = "file://" + folder + "/p0.jpg"
            const text = PickerTesting.file("notes.txt", "<b>x</b> stays as written\nline two")
            const video = PickerTesting.file("clip.mp4", "")
            const other = PickerTesting.file("archive.zip", "PK\u0003\u0004")
            look.items = [image, text, video, other]
            look.selection = image
            tryVerify(() => lookView.opened)
            compare(look.currentIndex, 0)
            tryVerify(() => findChild(lookView.contentItem, "imageViewer") !== null)
            // Captured once the picture is there, as a user sees it.
            tryCompare(findChild(lookView.contentItem, "previewImage"), "status", Image.Ready, 10000)
            const shots = stage.capture(this, "quicklook-image", root)
            for (const shot of shots) {
                const centre = shot.pixel(root.width / 2, root.height / 2)
                verify(Math.abs(centre.r - 220 / 255) < 0.08 && Math.abs(centre.g - 91 / 255) < 0.08
                       && Math.abs(centre.b - 91 / 255) < 0.08, "the picture in the capture: " + centre)
            }

            keyClick(Qt.Key_Right)
            compare(look.currentIndex, 1)
            const body = findChild(lookView.contentItem, "textBody")
            verify(body !== null)
            tryCompare(body, "text", "<b>x</b> stays as written\nline two")
            compare(body.textFormat, Text.PlainText)
            stage.capture(this, "quicklook-text", root)

            keyClick(Qt.Key_Right)
            compare(look.currentIndex, 2)
            verify(findChild(lookView.contentItem, "playButton") !== null)
            stage.capture(this, "quicklook-video", root)

            keyClick(Qt.Key_Right)
            compare(look.currentIndex, 3)
            verify(findChild(lookView.contentItem, "cardViewer") !== null)
            stage.capture(this, "quicklook-card", root)
            keyClick(Qt.Key_Left)
            compare(look.currentIndex, 2)

            keyClick(Qt.Key_Escape)
            tryVerify(() => !look.isPresented)
            tryCompare(look, "selection", "")
        }

        // Quick look reads only the files it shows: opening pictures one after
        // another as the chat screen does (the title given first, the list
        // emptied when it closes) asks the network for nothing.
        function test_quickLookAsksTheNetworkForNothing() {
            verify(NetworkTesting.watch(lookView))
            const probe = createTemporaryObject(networkPicture, stage)
            tryCompare(probe, "status", Image.Ready, 5000)
            verify(NetworkTesting.requests().some(url => url.indexOf("data:image/png") === 0),
                   "the pixmap loader's requests are not seen: " + NetworkTesting.requests())
            NetworkTesting.clear()
            const folder = PickerTesting.pictureFolder(2)
            for (const name of ["p0.jpg", "p1.jpg"]) {
                const image = "file://" + folder + "/" + name
                look.titles = [name]
                look.update([image], image)
                tryVerify(() => lookView.opened)
                tryCompare(findChild(lookView.contentItem, "previewImage"), "status", Image.Ready, 10000)
                keyClick(Qt.Key_Escape)
                tryVerify(() => !look.isPresented)
                tryCompare(look, "selection", "")
                look.titles = []
                look.update([], "")
            }
            compare(NetworkTesting.requests(), [])
        }

        // The wheel zooms a picture about the pointer: the point under it stays
        // under it, from 1 to 6 times; the view never shows past the picture's
        // edges, and a drag stops at them.
        function test_quickLookWheelZoomsAboutThePointer() {
            const folder = PickerTesting.pictureFolder(1)
            const image = "file://" + folder + "/p0.jpg"
            look.items = [image]
            look.selection = image
            tryVerify(() => lookView.opened)
            tryVerify(() => findChild(lookView.contentItem, "imageViewer") !== null)
            const flick = findChild(lookView.contentItem, "imageViewer")
            const picture = findChild(lookView.contentItem, "previewImage")
            tryCompare(picture, "status", Image.Ready, 10000)
            // The picture's own point (0 to 1 across and down) under a point of the page.
            const under = (x, y) => ({ "u": (flick.contentX + x - picture.x) / picture.width,
                                       "v": (flick.contentY + y - picture.y) / picture.height })
            const withinEdges = (what) => {
                for (const axis of [{ "at": flick.contentX, "size": flick.width, "start": picture.x, "length": picture.width },
                                    { "at": flick.contentY, "size": flick.height, "start": picture.y, "length": picture.height }]) {
                    if (axis.length >= axis.size)
                        verify(axis.at >= axis.start - 0.5 && axis.at + axis.size <= axis.start + axis.length + 0.5,
                               what + ": the view from " + axis.at + " past the picture from " + axis.start
                               + " to " + (axis.start + axis.length))
                    else
                        fuzzyCompare(axis.start - axis.at, (axis.size - axis.length) / 2, 0.5, what + ": off centre")
                }
            }
            // Along an axis where the picture fills the page, the point under
            // the pointer stays under it; along one where it does not, it is centred.
            const pointers = [{ "x": flick.width * 0.75, "y": flick.height * 0.6 },
                              { "x": flick.width * 0.2, "y": flick.height * 0.35 }]
            let checkedDown = false
            for (let notch = 0; notch < 8; ++notch) {
                const pointer = pointers[notch % 2]
                const before = under(pointer.x, pointer.y)
                const across = picture.width >= flick.width - 0.5
                const down = picture.height >= flick.height - 0.5
                verify(before.u > 0 && before.u < 1 && before.v > 0 && before.v < 1, "the pointer on the picture")
                mouseWheel(flick, pointer.x, pointer.y, 0, 120)
                const after = under(pointer.x, pointer.y)
                if (across)
                    fuzzyCompare(after.u, before.u, 0.002, "notch " + notch + ": the point under the pointer moved across")
                if (down) {
                    fuzzyCompare(after.v, before.v, 0.002, "notch " + notch + ": the point under the pointer moved down")
                    checkedDown = true
                }
                withinEdges("notch " + notch)
                if (notch === 1)
                    stage.capture(this, "quicklook-zoomed", root)
            }
            verify(checkedDown, "the picture never filled the page's height")
            verify(flick.zoom > 4, "zoomed " + flick.zoom)
            for (let notch = 0; notch < 12; ++notch)
                mouseWheel(flick, 4, 4, 0, 120)
            compare(flick.zoom, 6)
            withinEdges("at the corner, zoomed in whole")
            // A drag towards a corner stops at the picture's edge.
            mouseDrag(flick, flick.width / 2, flick.height / 2, 3 * flick.width, 3 * flick.height)
            withinEdges("dragged")
            for (let notch = 0; notch < 12; ++notch)
                mouseWheel(flick, flick.width - 4, flick.height - 4, 0, -120)
            compare(flick.zoom, 1)
            withinEdges("zoomed out")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !look.isPresented)
            tryCompare(look, "selection", "")
        }

        // A picture file that does not decode ends on the card, with its name
        // and a picture symbol, never as an empty page (nor a warning).
        function test_quickLookShowsABrokenPictureAsACard_data() {
            return [
                { tag: "not a picture", file: () => PickerTesting.file("notes.png", "plain words, no picture") },
                { tag: "cut short", file: () => PickerTesting.cutPicture("cut.png") },
                { tag: "missing", file: () => PickerTesting.file("gone.jpg", "").toString().replace("gone.jpg", "never-written.jpg") },
            ]
        }
        function test_quickLookShowsABrokenPictureAsACard(data) {
            const file = data.file()
            const picture = "file://" + PickerTesting.pictureFolder(1) + "/p0.jpg"
            compare(look.viewerFor(file), QuickLookController.Viewer.image)
            look.items = [file, picture]
            look.selection = file
            tryVerify(() => lookView.opened)
            // (The card of an earlier test may linger until the Loader drops it.)
            const symbol = () => findChild(lookView.contentItem, "cardSymbol")
            tryVerify(() => symbol() !== null && symbol().name === "photo.fill", 5000, "the card of a picture")
            verify(textShowing(findChild(lookView.contentItem, "cardViewer"), look.currentTitle) !== null)
            verify(findChild(lookView.contentItem, "previewImage") === null)
            if (data.tag === "cut short")
                stage.capture(this, "quicklook-broken-picture", root)
            // The next page shows its picture.
            keyClick(Qt.Key_Right)
            tryCompare(findChild(lookView.contentItem, "previewImage"), "status", Image.Ready, 10000)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !look.isPresented)
            tryCompare(look, "selection", "")
        }

        // A long name wraps inside the card, centred between the page's edges;
        // one longer than five lines ends with an ellipsis.
        function test_quickLookCardFitsItsName_data() {
            return [
                { tag: "long", name: "Акт приёма-передачи оборудования по договору поставки № 17 от 3 марта 2026 года.pdf", lines: 3 },
                { tag: "one word", name: "a".repeat(60) + ".pdf", lines: 2 },
                { tag: "too long", name: "очень-длинное-имя ".repeat(20) + ".pdf", lines: 5, cut: true },
            ]
        }
        function test_quickLookCardFitsItsName(data) {
            const file = PickerTesting.file(data.name, "%PDF-1.4")
            look.items = [file]
            look.selection = file
            tryVerify(() => lookView.opened)
            tryVerify(() => findChild(lookView.contentItem, "cardViewer") !== null)
            const card = findChild(lookView.contentItem, "cardViewer")
            const name = textShowing(card, data.name)
            verify(name !== null, "the name on the card")
            const box = name.mapToItem(lookView.contentItem, 0, 0)
            verify(box.x >= 16 && box.x + name.width <= lookView.width - 16, box.x + " + " + name.width)
            verify(name.contentWidth <= name.width, name.contentWidth + " in " + name.width)
            verify(name.lineCount >= data.lines, name.lineCount + " lines")
            compare(name.truncated, !!data.cut)
            compare(name.horizontalAlignment, Text.AlignHCenter)
            if (data.tag === "long")
                stage.capture(this, "quicklook-card-long-name", root)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !look.isPresented)
            tryCompare(look, "selection", "")
        }
    }
}
