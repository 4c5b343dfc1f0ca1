import QtQuick
import QtQuick.Layouts
import QtQuick.Dialogs
import MivoraChat

// A one-line colour chooser bound to `value` (a colour, or undefined for none):
// at its leading end the system picker (a swatch that opens the colour dialog,
// with an opacity control per the config's addOpacityToPicker), then a
// scrolling row of circular swatches, one per entry of `colors` (duplicates
// are separate swatches), and at its trailing end a reset button. Tapping a
// swatch writes its colour; the chosen swatch is drawn larger. The reset
// button writes the config's resetButtonValue (none: clears the value) and is
// shown, when the config adds it, only while the value differs from that.
// Colours compare by their RGBA values. With `optional` false the value is
// never cleared: clearing writes transparent instead. Looks come from
// Environment.colorPickerBarStyle, behaviour from Environment.colorPickerBarConfig.
// The bar is at most as high as the style's selected swatch.
//
//     ColorPickerBar { width: parent.width; value: note.color; onValueChanged: note.color = value
//                      colors: ColorPickerBarColors.colors(true) }
Item {
    id: root

    property var value
    property var colors: ColorPickerBarColors.standard
    property bool optional: true
    readonly property var config: root.Environment.colorPickerBarConfig
    readonly property var barStyle: root.Environment.colorPickerBarStyle
    readonly property int scheme: root.Environment.colorScheme
    readonly property bool resetShown: root.config.addResetButton
                                       && !ColorPickerBarColors.equal(root.value, root.config.resetButtonValue)
    readonly property alias dialog: dialog
    readonly property alias picker: picker
    readonly property alias resetButton: resetButton
    readonly property alias swatches: swatchRepeater

    function write(color) {
        if (ColorPickerBarColors.isPresent(color))
            root.value = color
        else
            root.value = root.optional ? undefined : Qt.color("transparent")
    }

    implicitWidth: row.implicitWidth
    implicitHeight: root.barStyle.selectedColorSize

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 0

        // The system picker: the chosen colour inside a ring of hues.
        Item {
            id: picker
            Layout.preferredWidth: root.barStyle.selectedColorSize + root.barStyle.spacing
            Layout.fillHeight: true

            Rectangle {
                id: hues
                width: root.barStyle.selectedColorSize
                height: width
                anchors.verticalCenter: parent.verticalCenter
                radius: width / 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: "#ff3b30" }
                    GradientStop { position: 0.25; color: "#ffcc00" }
                    GradientStop { position: 0.5; color: "#34c759" }
                    GradientStop { position: 0.75; color: "#007aff" }
                    GradientStop { position: 1.0; color: "#af52de" }
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: parent.width - 6
                    height: width
                    radius: width / 2
                    color: SystemPalette_.color(SystemPalette_.Role.background, root.scheme)
                    Rectangle {
                        anchors.centerIn: parent
                        width: parent.width - 4
                        height: width
                        radius: width / 2
                        color: ColorPickerBarColors.isPresent(root.value) ? root.value : "transparent"
                    }
                }
            }

            TapHandler {
                onTapped: dialog.open()
            }
        }

        Rectangle {
            visible: root.colors.length > 0
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: SystemPalette_.color(SystemPalette_.Role.separator, root.scheme)
        }

        Flickable {
            id: scroller
            visible: root.colors.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitWidth: swatchRow.width + 2 * root.barStyle.spacing
            contentWidth: swatchRow.width + 2 * root.barStyle.spacing
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: swatchRow
                x: root.barStyle.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: root.barStyle.spacing

                Repeater {
                    id: swatchRepeater
                    model: root.colors
                    delegate: swatchComponent
                }
            }
        }

        Rectangle {
            visible: root.resetShown
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: SystemPalette_.color(SystemPalette_.Role.separator, root.scheme)
        }

        Item {
            id: resetButton
            visible: root.resetShown
            Layout.preferredWidth: root.barStyle.colorSize + root.barStyle.spacing
            Layout.fillHeight: true

            SymbolImage {
                x: root.barStyle.spacing
                anchors.verticalCenter: parent.verticalCenter
                name: root.barStyle.resetButtonImage
                size: root.barStyle.colorSize
                color: SystemPalette_.color(SystemPalette_.Role.accent, root.scheme)
            }

            TapHandler {
                onTapped: root.write(root.config.resetButtonValue)
            }
        }
    }

    Component {
        id: swatchComponent

        Item {
            id: swatch

            required property color modelData
            readonly property bool selected: ColorPickerBarColors.equal(root.value, swatch.modelData)
            readonly property bool clear: ColorPickerBarColors.equal(swatch.modelData, Qt.color("transparent"))
            property real diameter: swatch.selected ? root.barStyle.selectedColorSize : root.barStyle.colorSize
            property real padding: swatch.selected ? 0 : 5

            width: swatch.diameter
            height: swatch.diameter + 2 * swatch.padding

            Behavior on diameter {
                CurveAnimation { curve: root.barStyle.animation }
            }
            Behavior on padding {
                CurveAnimation { curve: root.barStyle.animation }
            }

            Rectangle {
                anchors.centerIn: parent
                width: swatch.diameter
                height: width
                radius: width / 2
                visible: !swatch.clear
                color: swatch.modelData
                layer.enabled: true
                layer.effect: Shadow {
                    style: ViewShadowStyles.badge
                }
            }

            SymbolImage {
                anchors.centerIn: parent
                visible: swatch.clear
                name: "circle.dotted"
                size: swatch.diameter
                color: SystemPalette_.secondary(root.scheme)
            }

            // The black swatch gets a white ring on dark backgrounds.
            Rectangle {
                anchors.centerIn: parent
                width: swatch.diameter
                height: width
                radius: width / 2
                color: "transparent"
                border.width: 1
                border.color: root.scheme === Ui.ColorScheme.dark
                              && ColorPickerBarColors.equal(swatch.modelData, Qt.color("black")) ? "white" : "transparent"
            }

            TapHandler {
                onTapped: root.write(swatch.modelData)
            }
        }
    }

    ColorDialog {
        id: dialog
        options: root.config.addOpacityToPicker ? ColorDialog.ShowAlphaChannel : 0
        selectedColor: ColorPickerBarColors.isPresent(root.value) ? root.value : "transparent"
        onAccepted: root.write(dialog.selectedColor)
        Component.onCompleted: PopupInputGuard.guard(dialog)
    }
}
