import QtQuick
import MivoraChat

// The label a text slider style shows: the slider's standard field, made
// from the configuration.
TextSliderField {
}
