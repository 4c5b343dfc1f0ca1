import QtQuick
import QtTest
import MivoraChat

// The module's types: its QML components and its C++ singleton.
TestCase {
    id: testCase
    name: "Module"

    function test_typesOfTheModule_data() {
        return [
            { tag: "SymbolImage", source: "SymbolImage { name: \"doc.fill\" }" },
            { tag: "SymbolLabel", source: "SymbolLabel { text: \"a\"; symbol: \"doc.fill\" }" },
        ]
    }

    function test_typesOfTheModule(data) {
        const item = Qt.createQmlObject("import QtQuick\nimport MivoraChat\n" + data.source, testCase, data.tag)
        verify(item !== null, data.tag)
        item.destroy()
    }

    function test_singletonComesFromTheLibrary() {
        verify(SymbolGlyphs.fontFamily.length > 0)
        compare(SymbolGlyphs.glyph("no.such.symbol"), "")
        verify(SymbolGlyphs.hasGlyph("doc.fill"))
    }
}
