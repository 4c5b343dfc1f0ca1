import QtQuick
import QtQuick.Templates as T
import MivoraChat

// The camera screen: a live viewfinder under a translucent control bar with
// three round controls (close; take or send; switch camera or retake). Sent
// photos come out through photoSent(image); the screen stays until its
// presenter closes it (Close asks through Environment.dismiss()). Views inside
// it can take a picture with Environment.takePicture(). The screen's camera
// lives as long as the screen.
Item {
    id: root

    // The upright photo, each time Send is pressed.
    signal photoSent(var image)

    readonly property alias controller: controller
    // The sheet shown while the camera cannot be used.
    readonly property alias unavailableSheet: unavailableSheet
    readonly property real barHeightFactor: 0.15
    readonly property int scheme: Ui.ColorScheme.dark
    readonly property bool captured: controller.hasCapturedImage

    Environment.colorScheme: Ui.ColorScheme.dark
    Environment.takePicture: function () {
        controller.capturePicture()
    }

    CameraViewController {
        id: controller
        onPhotoSent: image => root.photoSent(image)
        onDismissRequested: root.Environment.dismiss()
        onSheetPresentedChanged: {
            if (controller.sheetPresented)
                unavailableSheet.present(1)
            else
                unavailableSheet.dismiss()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"

        ViewfinderItem {
            id: viewfinder
            objectName: "viewfinder"
            anchors.fill: parent
            frames: controller.frames
            stillImage: controller.stillImage
            visible: controller.state !== CameraViewController.Unavailable
        }

        SymbolImage {
            objectName: "unavailableSymbol"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -bar.height / 2
            visible: controller.state === CameraViewController.Unavailable
            name: "pc"
            size: Math.min(root.width, root.height) * 0.5
            color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, root.scheme)
        }
    }

    MaterialFill {
        id: bar
        objectName: "controlBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: (root.Window.window ? root.Window.height : root.height) * root.barHeightFactor
        material: Ui.Material.bar
        // The tint alone: blurring a live picture anew for every frame costs more than a frame.
        blurRadius: 0

        Row {
            id: controls
            anchors.centerIn: parent
            spacing: Math.max(0, (root.width - 2 * 16 - controls.slotWidth * 3) / 2)
            readonly property real slotWidth: Math.min(56.52 + 16, root.width / 4)

            CameraControl {
                objectName: "closeControl"
                width: controls.slotWidth
                title: "Close Camera"
                symbol: "xmark.circle"
                symbolColor: root.withAlpha(SystemPalette_.color(SystemPalette_.Role.red, root.scheme), 0.66)
                size: 14.88
                tint: SystemPalette_.material(Ui.Material.bar, root.scheme)
                onClicked: controller.close()
            }
            CameraControl {
                objectName: "shutterControl"
                width: controls.slotWidth
                title: root.captured ? "Send Photo" : "Take Photo"
                symbol: root.captured ? "paperplane.circle.fill" : "circle.inset.filled"
                symbolRotation: root.captured ? 45 : 0
                drawsCircle: !root.captured
                // The send glyph takes its multicolour mark, white, on the accent circle.
                symbolColor: root.captured ? "white" : Qt.rgba(1, 1, 1, 0.88)
                size: 18
                tint: root.captured ? root.withAlpha(SystemPalette_.color(SystemPalette_.Role.accent, root.scheme), 0.44)
                                    : root.withAlpha(SystemPalette_.color(SystemPalette_.Role.background, root.scheme), 0.44)
                // Dimmed while no camera can take a picture.
                enabled: root.captured || (!controller.capturePending && controller.state === CameraViewController.Live)
                onClicked: root.captured ? controller.send() : controller.take()
            }
            CameraControl {
                objectName: "switchControl"
                width: controls.slotWidth
                title: "Switch Camera"
                symbol: root.captured ? "arrow.triangle.2.circlepath.camera" : "arrow.triangle.2.circlepath.circle"
                drawsCircle: false
                symbolColor: SystemPalette_.color(SystemPalette_.Role.label, root.scheme)
                size: 14.88
                tint: SystemPalette_.material(Ui.Material.bar, root.scheme)
                onClicked: controller.switchOrRetake()
            }
        }
    }

    // The unavailable sheet; closing it (or Retry) probes the camera again.
    Item {
        anchors.fill: parent
        PresentationDestination {
            id: unavailableSheet
            valueType: "mivora.cameraUnavailable"
            style: Ui.PresentationStyle.sheet
            CameraUnavailableView {
                property var value
                objectName: "cameraUnavailable"
                onRetryRequested: Environment.dismiss()
                onCloseRequested: Environment.dismiss()
            }
            onItemChanged: {
                if (!unavailableSheet.isPresented && controller.sheetPresented)
                    controller.sheetDismissed()
            }
        }
    }

    Component.onCompleted: controller.appear()

    function withAlpha(color, alpha) {
        return Qt.rgba(color.r, color.g, color.b, alpha)
    }

    component CameraControl: T.AbstractButton {
        id: control

        property string title
        property string symbol
        property color symbolColor
        property real symbolRotation: 0
        // The style's size: the circle is size × iconWidth across.
        property real size
        readonly property real diameter: labelStyle.diameter
        property color tint
        // Whether the symbol's glyph is a circle of its own (as the close mark's),
        // drawn as large as the control; other glyphs draw smaller, inside it.
        property bool drawsCircle: true
        readonly property alias labelStyle: labelStyle

        implicitHeight: control.diameter
        text: control.title
        hoverEnabled: true
        Accessible.name: control.title
        opacity: control.enabled ? 1 : 0.5
        // Space, Return and Enter: down while held, clicked once when let go.
        KeyClick {}

        contentItem: Item {
            CameraContolLabelStyle {
                id: labelStyle
                anchors.centerIn: parent
                title: control.title
                tint: control.tint
                size: control.size
                // Not under the unavailable sheet, which does not take the hover from it.
                hovered: control.hovered && !unavailableSheet.isPresented
                pressed: control.down

                FocusMark {
                    target: control
                    inside: false
                    radius: height / 2
                }

                SymbolImage {
                    objectName: "controlSymbol"
                    anchors.centerIn: parent
                    name: control.symbol
                    size: control.drawsCircle ? control.diameter : Math.round(control.diameter * 0.62)
                    color: control.symbolColor
                    rotation: control.symbolRotation
                    inkCentred: !control.drawsCircle
                }
            }
        }
        background: null
    }
}
