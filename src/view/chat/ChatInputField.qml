import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import MivoraChat

// The composer at the bottom of a chat screen: an attach button, a text area
// that grows to six lines and then scrolls, and, while the area has focus and
// holds more than whitespace, a round send button. Return adds a line;
// Ctrl+Return sends like the button, once, when it is let go. The logic is ChatInputController's:
//
//     ChatInputField {
//         chatModel: screen.chatModel
//         onScrollRequested: list.positionViewAtEnd()
//     }
Item {
    id: root

    // The ChatModel the composer sends through.
    property alias chatModel: controller.chatModel
    // The screen's ChatDraft, whose id the next message takes (the attach flow
    // uses the same); unset, the composer keeps one of its own.
    property alias draft: controller.draft
    // The attach menu is shown; the attach button toggles it.
    property alias showActionSheet: controller.showActionSheet
    // function (message) that takes the message instead of the chat state;
    // may return a promise, awaited before the text is cleared (a rejected
    // one, or a throw, keeps the text).
    property alias send: controller.send
    readonly property alias controller: controller
    readonly property alias field: field
    readonly property alias sendButton: sendButton
    readonly property alias attachButton: attachButton
    readonly property bool showsSendButton: controller.canSend
    readonly property int maximumLineCount: 6

    readonly property QtObject theme: ChatThemeProvider.theme
    readonly property QtObject fieldColors: root.theme.messageFieldColors
    readonly property QtObject generalColors: root.theme.generalColors

    // The opacity of each 1 px ring inside the field's edge that a line of
    // `width` and `opacity` along the edge, blurred by `blur` (a Gaussian of
    // that deviation), leaves there: rings out to three deviations.
    function blurredEdgeRings(width, opacity, blur) {
        const density = d => Math.exp(-d * d / (2 * blur * blur)) / (blur * Math.sqrt(2 * Math.PI))
        const rings = []
        for (let ring = 0; ring < Math.ceil(3 * blur); ++ring)
            rings.push(width * opacity * density(ring + 0.5))
        return rings
    }
    readonly property var softEdgeRings: root.blurredEdgeRings(0.5, 0.44, 3.33)

    signal scrollRequested
    signal sent(string mid)

    implicitWidth: 320
    implicitHeight: Math.max(attachButton.height, fieldBox.height, sendSlot.height) + 12
    clip: true

    ChatInputController {
        id: controller
        focused: field.activeFocus
        onTextChanged: {
            if (field.text !== controller.text)
                field.text = controller.text
        }
        onScrollRequested: root.scrollRequested()
        onSent: mid => root.sent(mid)
    }

    Rectangle {
        objectName: "composerBackground"
        anchors.fill: parent
        color: root.fieldColors.bottomBarBackgroundColor
        opacity: 0.77
    }

    T.AbstractButton {
        id: attachButton
        objectName: "attachButton"
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        padding: 3
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        // A press must not take the focus from the field; Tab reaches it.
        focusPolicy: Qt.TabFocus
        opacity: attachButton.down ? 0.6 : 1
        Accessible.name: "Attach"
        onClicked: controller.toggleActionSheet()

        contentItem: SymbolImage {
            name: "plus"
            size: Math.round(Fonts.size(Fonts.TextStyle.title3) * 1.2)
            color: root.fieldColors.attachFileButtonColor
        }
        FocusMark {
            radius: height / 2
        }
        // Space, Return and Enter: down while held, clicked once when let go.
        KeyClick {}
    }

    Item {
        id: fieldBox
        objectName: "fieldBox"

        // Read (and padding written) by the clear button.
        readonly property real padding: 0
        property real rightPadding: 12
        readonly property color color: root.fieldColors.messageFieldStrokeColor
        readonly property real lineHeight: metrics.height
        readonly property real maximumTextHeight: metrics.height * root.maximumLineCount

        x: attachButton.x + attachButton.width + 6
        width: root.width - x - 10 - sendSlot.width
        height: flick.height + 12
        anchors.verticalCenter: parent.verticalCenter

        FontMetrics {
            id: metrics
            font: field.font
        }

        // The capsule: a fill, a soft inner edge and a fine outline.
        readonly property real radius: Math.min(height / 2, 19)
        Rectangle {
            anchors.fill: parent
            radius: fieldBox.radius
            color: root.fieldColors.messageFieldBackgroundColor
        }
        // The soft inner edge: an outline of 0.5 at 0.44, blurred by 3.33 and
        // kept inside the capsule. Drawn as what that blur leaves inside, ring by
        // ring, 1 px each (no offscreen pass).
        Repeater {
            objectName: "softEdge"
            model: root.softEdgeRings
            Rectangle {
                required property int index
                required property real modelData
                anchors.fill: parent
                anchors.margins: index
                radius: Math.max(0, fieldBox.radius - index)
                color: "transparent"
                border.width: 1
                border.color: Qt.alpha(root.fieldColors.messageFieldStrokeColor, modelData)
            }
        }
        Rectangle {
            objectName: "fineOutline"
            anchors.fill: parent
            radius: fieldBox.radius
            color: "transparent"
            border.width: 0.5
            border.color: Qt.alpha(root.fieldColors.messageFieldStrokeColor, 0.16)
        }

        Flickable {
            id: flick
            x: 12
            y: 6
            width: fieldBox.width - x - fieldBox.rightPadding
            height: Math.min(field.implicitHeight, fieldBox.maximumTextHeight)
            contentWidth: width
            contentHeight: field.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            interactive: contentHeight > height

            TextArea.flickable: TextArea {
                id: field
                objectName: "composerField"

                padding: 0
                background: null
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                selectByMouse: true
                font: Fonts.style(Fonts.TextStyle.body)
                color: root.generalColors.inputTextColor
                placeholderText: controller.prompt
                placeholderTextColor: root.generalColors.inputHintColor
                Accessible.name: controller.title

                onTextChanged: controller.text = field.text
                // Tab and Shift+Tab move the focus on, as from any control: no tab is typed.
                Keys.onTabPressed: field.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: field.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)

                // Return adds a line (the area's own handling); Ctrl+Return
                // sends once, when it is let go.
                KeyClick {
                    id: sendKey
                    space: false
                    modifiers: Qt.ControlModifier
                    onClicked: {
                        if (controller.canSend)
                            sendButton.controller.tap()
                    }
                }
            }
        }

        TextFieldClearButton {
            target: field
            color: root.fieldColors.messageFieldStrokeColor
        }
    }

    Item {
        id: sendSlot
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: root.showsSendButton ? sendButton.width + 6 : 0
        height: sendButton.height
        clip: !root.showsSendButton

        Behavior on width {
            CurveAnimation {
                curve: Animations.spring(0.5, 0.7)
            }
        }

        // Comes in from the trailing edge as it grows; goes fading as it shrinks.
        AsyncButton {
            id: sendButton
            objectName: "sendButton"

            // Where the button is on its way: its offset from its place, and the
            // opacity it is drawn at (half of it while it sends).
            property real slide: 0
            property real fade: 0

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            transform: Translate {
                x: sendButton.slide
            }
            visible: sendButton.fade > 0 && sendButton.scale > 0
            opacity: sendButton.fade * (sendButton.isRunning ? 0.5 : 1.0)
            scale: 0
            enabled: field.text.length > 0
            action: function (task) {
                return controller.submit()
            }
            Component.onCompleted: {
                sendButton.button.focusPolicy = Qt.NoFocus
                sendButton.fade = sendButton.scale = root.showsSendButton ? 1 : 0
            }

            Connections {
                target: root
                function onShowsSendButtonChanged() {
                    sendEntry.stop()
                    sendExit.stop()
                    if (root.showsSendButton) {
                        // From its own width past its place, drawn whole as it grows.
                        sendButton.slide = root.LayoutMirroring.enabled ? -sendButton.width : sendButton.width
                        sendButton.fade = 1
                        sendEntry.start()
                    } else {
                        sendExit.start()
                    }
                }
            }
            ParallelAnimation {
                id: sendEntry
                CurveAnimation {
                    target: sendButton
                    property: "slide"
                    to: 0
                    curve: Animations.spring(0.5, 0.7)
                }
                CurveAnimation {
                    target: sendButton
                    property: "scale"
                    to: 1
                    curve: Animations.spring(0.5, 0.7)
                }
            }
            ParallelAnimation {
                id: sendExit
                CurveAnimation {
                    target: sendButton
                    property: "fade"
                    to: 0
                    curve: Animations.spring(0.5, 0.7)
                }
                CurveAnimation {
                    target: sendButton
                    property: "scale"
                    to: 0
                    curve: Animations.spring(0.5, 0.7)
                }
            }

            label: Rectangle {
                // Ctrl+Return held in the field presses it as the pointer does.
                opacity: sendKey.held ? 0.6 : 1
                implicitWidth: arrow.width + 12
                implicitHeight: arrow.height + 12
                radius: width / 2
                color: root.fieldColors.messageButtonBackgroundColor
                layer.enabled: true
                layer.effect: Shadow {
                    style: ViewShadowStyles.badge
                }

                SymbolImage {
                    id: arrow
                    anchors.centerIn: parent
                    name: "arrow.up"
                    size: 18
                    color: root.fieldColors.messageButtonTextColor
                }
            }
        }
    }
}
