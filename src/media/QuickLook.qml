import QtQuick
import QtQuick.Templates as T
import QtMultimedia
import MivoraChat

// A window-filling preview of local files, driven by a QuickLookController:
// images (decoded off the GUI thread, pinch or wheel to zoom, drag to pan),
// video and audio with play and pause, plain text as it is, anything else a
// card with its name, size and type. Left and right page, Escape closes.
T.Popup {
    id: look

    property QuickLookController controller
    readonly property int scheme: look.parent ? look.parent.Environment.colorScheme : Ui.ColorScheme.light
    readonly property var window: look.parent ? look.parent.Window.window : null
    readonly property url current: look.controller ? look.controller.currentItem : ""
    readonly property int viewer: look.controller ? look.controller.viewerFor(look.current) : QuickLookController.Viewer.refused
    readonly property color textColor: SystemPalette_.primary(look.scheme)

    x: 0
    y: 0
    width: look.window ? look.window.width : 0
    height: look.window ? look.window.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    Component.onCompleted: PopupInputGuard.guard(look)
    onClosed: if (look.controller) look.controller.dismissed()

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
            readonly property url source: look.current
            sourceComponent: {
                switch (look.viewer) {
                case QuickLookController.Viewer.image: return imageViewer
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
        Flickable {
            id: flick
            objectName: "imageViewer"
            clip: true
            contentWidth: Math.max(width, picture.width * picture.scale)
            contentHeight: Math.max(height, picture.height * picture.scale)
            Image {
                id: picture
                objectName: "previewImage"
                width: flick.width
                height: flick.height
                anchors.centerIn: parent
                source: page.source
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                sourceSize: Qt.size(flick.width * 2, flick.height * 2)
            }
            PinchHandler {
                target: picture
                minimumScale: 1
                maximumScale: 6
            }
            WheelHandler {
                target: picture
                property: "scale"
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
            // The page's source may follow its component a moment later.
            readonly property url shown: page.source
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
                        source: page.source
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
            readonly property var card: look.controller.fileCard(page.source)
            // The texts wrap within the page's margins; a name longer than
            // five lines ends with an ellipsis (the bar's title keeps its end).
            Column {
                anchors.centerIn: parent
                width: Math.max(0, Math.min(cardPage.width - 48, 480))
                spacing: 8
                SymbolImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "doc.fill"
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
