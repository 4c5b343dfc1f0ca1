import QtQuick
import MivoraChat

// The empty state shown while the camera cannot be used. Its button asks the
// camera screen to probe the camera again (retryRequested). The application's
// name is read once per process.
ContentUnavailableView {
    id: root

    signal retryRequested

    title: "Camera not avaible"
    symbol: "questionmark.video"
    message: "Camera not avaible. Please go to Settings > " + StandardButtons.appName() + " > Camera"
    action: function () {
        root.retryRequested()
    }
}
