import QtQuick
import MivoraChat

// The empty state shown while the camera cannot be used. Its button asks the
// camera screen to probe the camera again (retryRequested). The application's
// display name is read once, when the view is made.
ContentUnavailableView {
    id: root

    signal retryRequested

    title: "Camera not avaible"
    symbol: "questionmark.video"
    action: function () {
        root.retryRequested()
    }

    Component.onCompleted: {
        message = "Camera not avaible. Please go to Settings > " + Qt.application.displayName + " > Camera"
    }
}
