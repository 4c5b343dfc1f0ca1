import QtQuick
import MivoraChat

// A button that runs asynchronous work. A tap runs `action` (a function that
// may return a promise or a QCoro task; it receives the run's AsyncTask); until
// that work has finished the button is disabled, drawn at half opacity and
// crossed once by a shimmer sweep. Every change of `cancellation` cancels the
// latest run cooperatively (the AsyncTask says so; the button stays busy until
// the action returns).
//
//     AsyncButton {
//         action: function (task) { return model.reload() }
//         label: SymbolLabel { text: "Retry"; symbol: "arrow.clockwise" }
//         buttonStyle: Component { RefreshButtonStyle {} }
//     }
Shimmer {
    id: root

    property alias action: controller.action
    property alias cancellation: controller.cancellation
    readonly property alias isRunning: controller.isRunning
    // What the button shows; built once by the caller.
    property Item label
    // A Component whose root item has `label` (Item) and `pressed` (bool)
    // properties and draws the label with its decoration; none: the bare label.
    property Component buttonStyle
    readonly property alias button: button
    readonly property alias controller: controller
    // The button's own padding around the styled label.
    property alias padding: button.padding

    signal clicked

    active: controller.isRunning
    animation: Animations.spring(0.15, 0.85, 0.25)
    opacity: controller.isRunning ? 0.5 : 1.0
    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    AsyncButtonController {
        id: controller
    }

    StyledButton {
        id: button
        width: root.width
        height: root.height
        enabled: !controller.isRunning
        label: root.label
        buttonStyle: root.buttonStyle

        onClicked: {
            controller.tap()
            root.clicked()
        }
    }
}
