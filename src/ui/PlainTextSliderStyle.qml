import QtQuick
import MivoraChat

// The default text slider style: the bare field, with no background, border,
// padding, font or colour of its own.
TextSliderLabel {
}
