import QtQuick
import QtTest
import MivoraChat

// TestCase itself is invisible: items under test go on the stage to be drawn.
Item {
    id: stage
    width: 200
    height: 200

    TestCase {
        id: testCase
        name: "SymbolImage"
        when: windowShown

        Component {
            id: imageComponent
            SymbolImage {}
        }

        Component {
            id: labelComponent
            SymbolLabel {}
        }

        function test_everyMappedNameHasItsOwnGlyph() {
            const names = SymbolGlyphs.names()
            verify(names.length >= 70)
            for (let i = 0; i < names.length; ++i) {
                const image = createTemporaryObject(imageComponent, stage, { name: names[i] })
                verify(SymbolGlyphs.hasGlyph(names[i]), names[i])
                compare(image.glyph.length, 1, names[i])
            }
        }

        function test_unknownNamesDrawNothing_data() {
            return [
                { tag: "unknown", name: "no.such.symbol" },
                { tag: "empty", name: "" },
                { tag: "catalogue name without glyph", name: "yensign" },
                { tag: "upper case", name: "DOC.FILL" }
            ]
        }

        function test_unknownNamesDrawNothing(data) {
            const image = createTemporaryObject(imageComponent, stage,
                                                { name: data.name, size: 40, color: "#d02020" })
            compare(image.glyph, "")
            verify(!SymbolGlyphs.hasGlyph(data.name))
            compare(image.implicitWidth, 40)
            waitForRendering(image)
            compare(inkPixels(image, Qt.color("#d02020")), 0)
        }

        function test_sizeAndChangingName() {
            const image = createTemporaryObject(imageComponent, stage, { name: "doc.fill", size: 32 })
            compare(image.implicitWidth, 32)
            compare(image.implicitHeight, 32)
            const docGlyph = image.glyph
            image.name = "trash"
            verify(image.glyph !== docGlyph)
            compare(image.glyph, SymbolGlyphs.glyph("trash"))
        }

        // Counts pixels of the given colour (roughly) in a grabbed item.
        function inkPixels(item, colour) {
            const grabbed = grabImage(item)
            let count = 0
            for (let x = 0; x < grabbed.width; ++x) {
                for (let y = 0; y < grabbed.height; ++y) {
                    const p = grabbed.pixel(x, y)
                    if (p.a > 0.5 && Math.abs(p.r - colour.r) < 0.2 && Math.abs(p.g - colour.g) < 0.2
                            && Math.abs(p.b - colour.b) < 0.2)
                        ++count
                }
            }
            return count
        }

        function test_drawsInkInItsColour() {
            const image = createTemporaryObject(imageComponent, stage,
                                                { name: "doc.fill", size: 40, color: "#d02020" })
            waitForRendering(image)
            verify(inkPixels(image, Qt.color("#d02020")) > 20, "nothing drawn")
        }

        function test_labelShowsSymbolAndTitle() {
            const label = createTemporaryObject(labelComponent, stage,
                                                { text: "Retry", symbol: "arrow.clockwise", size: 20 })
            verify(label.width > 40)
            compare(label.children[0].glyph, SymbolGlyphs.glyph("arrow.clockwise"))
            // The title after the symbol (the image slot, unused, between them).
            const title = Array.from(label.children).find(c => c.textFormat !== undefined)
            compare(title.text, "Retry")
            verify(title.x > label.children[0].x)
        }

        function test_lookupsAsNames() {
            compare(SymbolGlyphs.symbolForFileUrl("file:///tmp/a.PDF"), "doc.richtext.fill")
            compare(SymbolGlyphs.findSymbol("chat"), "at")
            compare(SymbolGlyphs.findSymbol(""), "")
        }
    }
}
