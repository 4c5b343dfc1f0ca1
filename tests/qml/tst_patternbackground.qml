import QtQuick
import QtTest
import MivoraChat
import MivoraTesting

Rectangle {
    id: stage
    width: 360
    height: 280
    color: "white"

    // Four by three pattern tiles, away from the stage's edges.
    Item {
        id: host
        x: 40
        y: 30
        width: 256
        height: 192

        PatternBackground {}
    }

    TestCase {
        id: testCase
        name: "PatternBackground"
        when: windowShown

        // A point inside the tile's filled dot and one where the tile is empty.
        readonly property point drawn: Qt.point(16, 16)
        readonly property point empty: Qt.point(34, 40)
        readonly property real tolerance: 0.03

        function cleanup() {
            ThemeTesting.installDefaultTheme()
        }

        function over(under, top, alpha) {
            return Qt.rgba(under.r * (1 - alpha) + top.r * alpha, under.g * (1 - alpha) + top.g * alpha,
                           under.b * (1 - alpha) + top.b * alpha, 1)
        }

        // The colours the stage should show where only the base is and where the pattern is.
        function expected(background, hint) {
            const base = over(stage.color, background, background.a * 0.33)
            return { base: base, pattern: over(base, hint, hint.a * 0.33) }
        }

        function near(a, b) {
            return Math.abs(a.r - b.r) < tolerance && Math.abs(a.g - b.g) < tolerance
                    && Math.abs(a.b - b.b) < tolerance
        }

        function pixelAt(image, x, y) {
            return image.pixel(host.x + x, host.y + y)
        }

        function describe(c) {
            return "rgb(" + c.r.toFixed(3) + ", " + c.g.toFixed(3) + ", " + c.b.toFixed(3) + ")"
        }

        function showsColours(colours) {
            const image = grabImage(stage)
            return near(pixelAt(image, drawn.x, drawn.y), colours.pattern)
                    && near(pixelAt(image, empty.x, empty.y), colours.base)
        }

        function checkColours(colours) {
            tryVerify(() => showsColours(colours), 5000, "theme colours not shown")
            const image = grabImage(stage)
            // Every tile of the item shows the same pixels.
            for (let tx = 0; tx < 4; ++tx) {
                for (let ty = 0; ty < 3; ++ty) {
                    const p = pixelAt(image, drawn.x + 64 * tx, drawn.y + 64 * ty)
                    const q = pixelAt(image, empty.x + 64 * tx, empty.y + 64 * ty)
                    verify(near(p, colours.pattern), "pattern in tile " + tx + "," + ty + ": " + describe(p))
                    verify(near(q, colours.base), "base in tile " + tx + "," + ty + ": " + describe(q))
                }
            }
            // Nothing is drawn outside the item.
            const outside = [Qt.point(host.x - 1, host.y + 10), Qt.point(host.x + host.width, host.y + 10),
                             Qt.point(host.x + 10, host.y - 1), Qt.point(host.x + 10, host.y + host.height),
                             Qt.point(5, 5), Qt.point(stage.width - 5, stage.height - 5)]
            for (const o of outside)
                verify(near(image.pixel(o.x, o.y), stage.color), "drawn outside at " + o.x + "," + o.y)
        }

        function test_defaultThemeColours() {
            checkColours(expected(Qt.color("#EFEFF4"), Qt.rgba(0x3C / 255, 0x43 / 255, 0x4D / 255, 0x3C / 255)))
            grabImage(stage).save(ThemeTesting.screenshotFolder + "/pattern-background-default.png")
        }

        function test_installedThemeRedrawsTheSameItem() {
            ThemeTesting.installTheme("#FF0000", "#0000FF")
            checkColours(expected(Qt.color("#FF0000"), Qt.color("#0000FF")))
            grabImage(stage).save(ThemeTesting.screenshotFolder + "/pattern-background-host.png")

            ThemeTesting.installTheme("#00C000", "80FF00FF")
            checkColours(expected(Qt.color("#00C000"), Qt.rgba(1, 0, 1, 128 / 255)))
        }
    }
}
