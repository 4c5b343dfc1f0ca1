import QtQuick
import MivoraChat
import MivoraTest
import MivoraTesting

// A backdrop in the system background of its colour scheme for items under
// test; capture() writes it in light and dark to the build's screenshots folder
// as <name>-light.png and <name>-dark.png (of `target` when given, for content
// outside the stage such as popups in the window's overlay), and gives the two
// images back, light first.
Rectangle {
    id: stage

    color: SystemPalette_.color(SystemPalette_.Role.background, stage.Environment.colorScheme)

    function capture(testCase, name, target) {
        const grabbed = target ? target : stage
        const shots = []
        const schemes = [{ "suffix": "light", "scheme": Ui.ColorScheme.light },
                         { "suffix": "dark", "scheme": Ui.ColorScheme.dark }]
        for (let i = 0; i < schemes.length; ++i) {
            stage.Environment.colorScheme = schemes[i].scheme
            testCase.verify(FrameTesting.waitForFrame(grabbed))
            const path = TestSupport.screenshotDirectory + "/" + name + "-" + schemes[i].suffix + ".png"
            const shot = testCase.grabImage(grabbed)
            shot.save(path) // throws when it cannot write
            shots.push(shot)
        }
        stage.Environment.colorScheme = undefined
        return shots
    }
}
