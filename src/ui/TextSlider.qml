import QtQuick
import MivoraChat

// A number kept between `from` and `to`: typed after a tap, or dragged
// across (snapping to `step`), shown and read in `format` (by default the
// locale's, with 0 to 1 fraction digits and no grouping), drawn by the text
// slider style in the environment (Environment.textSliderStyle, plain by
// default). The slider writes `value` itself (as Controls do), then emits
// `valueModified`. With `integer` the value is a whole number: written values
// drop the fraction (3.7 gives 3) and saturate at the range of int.
//
//     TextSlider { from: 0; to: 10; step: 1; value: model.count; onValueModified: model.count = value }
Item {
    id: root

    property real value
    property real from: 0
    property real to: 1
    property real step: 0.1
    property bool integer: false
    property alias format: configuration.format
    // Where the interaction stands; kept by the slider, driven by its field.
    property int phase: Ui.TextSliderPhase.ended
    readonly property alias configuration: configuration
    readonly property Item styleItem: loader.item
    // The keyboard the field asks for: decimals below a step of 1, digits from 1 on.
    readonly property int inputMethodHints: root.step < 1 ? Qt.ImhFormattedNumbersOnly : Qt.ImhDigitsOnly

    signal valueModified

    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    TextSliderConfiguration {
        id: configuration
        source: root
        lowerBound: root.integer ? Math.trunc(root.from) : root.from
        upperBound: root.integer ? Math.trunc(root.to) : root.to
        step: root.step
        integer: root.integer
        onValueWritten: root.valueModified()
    }

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: root.Environment.textSliderStyle
        onLoaded: loader.item.configuration = configuration
    }
}
