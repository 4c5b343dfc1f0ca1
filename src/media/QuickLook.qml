import QtQuick
import QtQuick.Templates as T
import QtMultimedia
import MivoraChat

// A window-filling preview of local files, driven by a QuickLookController:
// images (decoded off the GUI thread, pinch or wheel to zoom, drag to pan),
// video and audio with play and pause, plain text as it is, anything else (a
// picture that does not decode too) a card with its name, size and type. Left and right page, Escape closes.
T.Popup {
    id: look

    property QuickLookController controller
    readonly property int scheme: look.parent ? look.parent.Environment.colorScheme : Ui.ColorScheme.light
    readonly property var window: look.parent ? look.parent.Window.window : null
    readonly property url current: look.controller ? look.controller.currentItem : ""
    readonly property int viewer: look.controller ? look.controller.viewerFor(look.current) : QuickLookController.Viewer.refused
    readonly property color textColor: SystemPalette_.primary(look.scheme)
    // The picture that does not decode, shown as a card.
    property url unreadable: ""

    // The item on show when one of `viewers` shows it, else nothing. Read from
    // the controller itself: a viewer made while the page changes must read the
    // page it is made for, never the one before it (an Image given the
    // placeholder of an empty list would ask the network for it).
    function shownBy(viewers) {
        const controller = look.controller
        if (!controller)
            return ""
        const item = controller.currentItem
        return viewers.indexOf(controller.viewerFor(item)) >= 0 ? item : ""
    }

    x: 0
    y: 0
    width: look.window ? look.window.width : 0
    height: look.window ? look.window.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    Component.onCompleted: PopupInputGuard.guard(look)
    onClosed: {
        look.unreadable = ""
        if (look.controller)
            look.controller.dismissed()
    }

    Connections {
        target: look.controller
        function onIsPresentedChanged() {
            if (look.controller.isPresented)
                look.open()
        }
    }

    background: Rectangle {
        color: SystemPalette_.color(SystemPalette_.Role.background, look.scheme)
    }

    contentItem: FocusScope {
        focus: true
        Keys.onLeftPressed: if (look.controller) look.controller.currentIndex = look.controller.currentIndex - 1
        Keys.onRightPressed: if (look.controller) look.controller.currentIndex = look.controller.currentIndex + 1

        Item {
            id: bar
            width: parent.width
            height: 48
            // Centred on the bar while it fits there, else moved aside within
            // the room between the edge (or the counter) and Done; cut in the
            // middle only when the room is full.
            Text {
                id: title
                objectName: "title"
                readonly property real roomStart: counter.visible ? counter.x + counter.width + 8 : 16
                readonly property real roomEnd: doneButton.x - 8
                width: Math.max(0, Math.min(title.implicitWidth, title.roomEnd - title.roomStart))
                x: Math.max(title.roomStart, Math.min((bar.width - title.width) / 2, title.roomEnd - title.width))
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideMiddle
                text: look.controller ? look.controller.currentTitle : ""
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: look.textColor
            }
            Text {
                id: doneButton
                objectName: "doneButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: StandardButtons.localizedTitle("Button.Done")
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: SystemPalette_.color(SystemPalette_.Role.accent, look.scheme)
                TapHandler { onTapped: look.close() }
            }
            Text {
                id: counter
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                visible: look.controller !== null && look.controller.count > 1
                text: look.controller ? (look.controller.currentIndex + 1) + " / " + look.controller.count : ""
                textFormat: Text.PlainText
                font.pixelSize: 15
                color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, look.scheme)
            }
        }

        Loader {
            id: page
            objectName: "previewPage"
            anchors.top: bar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            sourceComponent: {
                switch (look.viewer) {
                case QuickLookController.Viewer.image:
                    return look.unreadable.toString() === look.current.toString() ? cardViewer : imageViewer
                case QuickLookController.Viewer.video: return playerViewer
                case QuickLookController.Viewer.audio: return playerViewer
                case QuickLookController.Viewer.text: return textViewer
                default: return cardViewer
                }
            }
        }
    }

    Component {
        id: imageViewer
        // The picture fitted into the page, zoomed from 1 to 6 times about the
        // pointer (the wheel) or the fingers (a pinch); the view never goes
        // past its edges, and a side smaller than the page stays centred.
        Flickable {
            id: flick
            objectName: "imageViewer"
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            property real zoom: 1
            readonly property real minimumZoom: 1
            readonly property real maximumZoom: 6
            // The picture's width over its height (the page's until it has loaded).
            readonly property real aspect: picture.implicitWidth > 0 && picture.implicitHeight > 0
                                           ? picture.implicitWidth / picture.implicitHeight
                                           : (height > 0 ? width / height : 1)
            readonly property real fittedWidth: height > 0 ? Math.min(width, height * aspect) : width
            readonly property real fittedHeight: aspect > 0 ? fittedWidth / aspect : height
            contentWidth: Math.max(width, picture.width)
            contentHeight: Math.max(height, picture.height)

            // The Image reads a file only once it decoded here: a file that is
            // no picture, or one cut short, turns into the card.
            readonly property url shown: look.shownBy([QuickLookController.Viewer.image])
            property url decoded: ""
            function check() {
                flick.decoded = ""
                if (flick.shown.toString().length > 0)
                    look.controller.checkPicture(flick.shown)
            }
            onShownChanged: flick.check()
            Component.onCompleted: flick.check()
            Connections {
                target: look.controller
                function onPictureChecked(url, decodes) {
                    if (url.toString() !== flick.shown.toString())
                        return
                    if (decodes)
                        flick.decoded = url
                    else
                        look.unreadable = url
                }
            }

            // Zooms by `factor` keeping the picture's point under (x, y) of the
            // page where it is.
            function zoomAt(factor, x, y) {
                const next = Math.max(flick.minimumZoom, Math.min(flick.maximumZoom, flick.zoom * factor))
                if (next === flick.zoom)
                    return
                const u = (flick.contentX + x - picture.x) / picture.width
                const v = (flick.contentY + y - picture.y) / picture.height
                flick.zoom = next
                flick.contentX = Math.max(0, Math.min(flick.contentWidth - flick.width,
                                                      picture.x + u * picture.width - x))
                flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height,
                                                      picture.y + v * picture.height - y))
            }

            Image {
                id: picture
                objectName: "previewImage"
                width: flick.fittedWidth * flick.zoom
                height: flick.fittedHeight * flick.zoom
                x: Math.max(0, (flick.width - width) / 2)
                y: Math.max(0, (flick.height - height) / 2)
                source: flick.decoded
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                sourceSize: Qt.size(flick.width * 2, flick.height * 2)
                onSourceChanged: {
                    flick.zoom = 1
                    flick.contentX = 0
                    flick.contentY = 0
                }
            }
            PinchHandler {
                id: pinch
                target: null
                property real lastScale: 1
                onActiveChanged: pinch.lastScale = 1
                onActiveScaleChanged: {
                    if (!pinch.active)
                        return
                    const at = flick.mapFromItem(null, pinch.centroid.scenePosition.x, pinch.centroid.scenePosition.y)
                    flick.zoomAt(pinch.activeScale / pinch.lastScale, at.x, at.y)
                    pinch.lastScale = pinch.activeScale
                }
            }
            WheelHandler {
                id: wheel
                target: null
                onWheel: event => {
                    const at = flick.mapFromItem(null, wheel.point.scenePosition.x, wheel.point.scenePosition.y)
                    flick.zoomAt(Math.pow(1.25, event.angleDelta.y / 120), at.x, at.y)
                }
            }
        }
    }

    Component {
        id: textViewer
        Flickable {
            id: textFlick
            objectName: "textViewer"
            clip: true
            contentHeight: body.implicitHeight + 32
            Text {
                id: body
                objectName: "textBody"
                x: 16
                y: 16
                width: textFlick.width - 32
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 13
                color: look.textColor
            }
            Connections {
                target: look.controller
                function onTextLoaded(url, text) {
                    if (url.toString() === textFlick.shown.toString())
                        body.text = text
                }
            }
            readonly property url shown: look.shownBy([QuickLookController.Viewer.text])
            onShownChanged: look.controller.loadText(textFlick.shown)
            Component.onCompleted: look.controller.loadText(textFlick.shown)
        }
    }

    Component {
        id: playerViewer
        Item {
            id: playerPage
            objectName: "playerViewer"
            // The player (and its decoder) is made on the first tap of play.
            property bool started: false
            readonly property bool playing: engine.item !== null && engine.item.playing

            Loader {
                id: engine
                anchors.fill: parent
                anchors.bottomMargin: 64
                active: playerPage.started
                sourceComponent: Item {
                    readonly property bool playing: player.playbackState === MediaPlayer.PlayingState
                    function toggle() {
                        if (playing)
                            player.pause()
                        else
                            player.play()
                    }
                    MediaPlayer {
                        id: player
                        source: look.shownBy([QuickLookController.Viewer.video, QuickLookController.Viewer.audio])
                        videoOutput: output
                        audioOutput: AudioOutput {}
                        Component.onCompleted: player.play()
                    }
                    VideoOutput {
                        id: output
                        anchors.fill: parent
                    }
                }
            }
            SymbolImage {
                anchors.centerIn: engine
                visible: !playerPage.started || look.viewer === QuickLookController.Viewer.audio
                name: look.viewer === QuickLookController.Viewer.audio ? "music.quarternote.3" : "film.fill"
                size: 64
                color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, look.scheme)
            }
            Rectangle {
                objectName: "playButton"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12
                width: 44
                height: 44
                radius: 22
                color: SystemPalette_.color(SystemPalette_.Role.fill, look.scheme)
                Text {
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: playerPage.playing ? 0 : 2
                    text: playerPage.playing ? "\u275A\u275A" : "\u25B6"
                    textFormat: Text.PlainText
                    font.family: "DejaVu Sans"
                    font.pixelSize: 18
                    color: look.textColor
                }
                TapHandler {
                    onTapped: {
                        if (!playerPage.started)
                            playerPage.started = true
                        else if (engine.item)
                            engine.item.toggle()
                    }
                }
            }
        }
    }

    Component {
        id: cardViewer
        Item {
            id: cardPage
            objectName: "cardViewer"
            readonly property var card: look.controller.fileCard(look.controller.currentItem)
            // The texts wrap within the page's margins; a name longer than
            // five lines ends with an ellipsis (the bar's title keeps its end).
            Column {
                anchors.centerIn: parent
                width: Math.max(0, Math.min(cardPage.width - 48, 480))
                spacing: 8
                SymbolImage {
                    objectName: "cardSymbol"
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: look.viewer === QuickLookController.Viewer.image ? "photo.fill" : "doc.fill"
                    size: 64
                    color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, look.scheme)
                }
                Text {
                    objectName: "cardName"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    maximumLineCount: 5
                    elide: Text.ElideRight
                    text: look.controller.currentTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: look.textColor
                }
                Text {
                    objectName: "cardDetails"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: [cardPage.card.type, cardPage.card.size].filter(s => s.length > 0).join(" · ")
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, look.scheme)
                }
            }
        }
    }
}
