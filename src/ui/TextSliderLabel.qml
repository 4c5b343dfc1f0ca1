import QtQuick
import MivoraChat

// The standard field of a text slider: shows the configuration's value in its
// number format. A plain stand-in until the editable, draggable field lands;
// styles show it as the slider's label.
Text {
    id: root

    property TextSliderConfiguration configuration

    text: root.configuration ? root.configuration.format.format(root.configuration.value) : ""
    textFormat: Text.PlainText
    color: SystemPalette_.primary(root.Environment.colorScheme)
    font: Fonts.style(Fonts.TextStyle.body)
}
