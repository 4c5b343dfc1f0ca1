import QtQuick
import MivoraChat

// Presents a new camera screen (a new camera each time) as a full-screen
// cover while `isPresented` is true; a photo sent from it is written into
// `captureResult` (an image). Closing the screen sets `isPresented` false.
//     CameraSheet { id: camera; onCaptureResultChanged: attach(captureResult) }
//     ... camera.isPresented = true
Item {
    id: root

    property bool isPresented: false
    property var captureResult
    property int presentations: 0

    anchors.fill: parent

    PresentationDestination {
        id: cover
        valueType: "mivora.cameraSheet"
        style: Ui.PresentationStyle.fullScreenCover
        // The cover rises at once, black; the screen is built over the next
        // frames, so that its building never holds the frame after the press.
        Rectangle {
            property var value
            color: "black"
            Loader {
                anchors.fill: parent
                asynchronous: true
                sourceComponent: CameraView {
                    objectName: "cameraView"
                    onPhotoSent: image => root.captureResult = image
                }
            }
        }
        onItemChanged: {
            if (!cover.isPresented)
                root.isPresented = false
        }
    }

    onIsPresentedChanged: {
        if (root.isPresented && !cover.isPresented) {
            root.presentations += 1
            cover.present(root.presentations)
        } else if (!root.isPresented && cover.isPresented) {
            cover.dismiss()
        }
    }
}
