import QtQuick
import MivoraChat

// A number kept between `from` and `to`: typed after a tap, or dragged
// across (snapping to `step`), shown and read in `format` (by default the
// locale's, with 0 to 1 fraction digits and no grouping), drawn by the text
// slider style in the environment (Environment.textSliderStyle, plain by
// default). The slider writes `value` itself (as Controls do), then emits
// `valueModified`. With `integer` the value is a whole number: written values
// drop the fraction (3.7 gives 3) and saturate at the range of int. The style
// gets `configuration`, which it can read but not write.
//
//     TextSlider { from: 0; to: 10; step: 1; value: model.count; onValueModified: model.count = value }
TextSliderItem {
    id: root

    readonly property Item styleItem: loader.item

    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: root.Environment.textSliderStyle
        onLoaded: loader.item.configuration = root.configuration
    }
}
