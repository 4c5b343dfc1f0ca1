import QtQuick
import QtTest
import MivoraChat

TestCase {
    name: "Module"

    function test_moduleImports() {
        // Importing the library's QML module succeeded if this runs at all.
        verify(true)
    }
}
