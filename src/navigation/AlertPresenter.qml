import QtQuick
import QtQuick.Templates as T
import MivoraChat

// Shows the alerts of an AlertContext while it is active: the title, the
// message and the buttons (the standard "OK" when the alert has none), in a
// dialog centred in the window. A button runs its action and closes the
// alert; Escape closes it too. Either way the context becomes inactive. The
// context is also provided to the item the presenter is declared in and the
// items inside it (Navigation.alertContext).
//
//     Item {
//         AlertContext { id: alerts }
//         AlertPresenter { context: alerts }
//     }
T.Dialog {
    id: presenter

    property AlertContext context
    property var shown: null
    readonly property int scheme: presenter.parent ? presenter.parent.Environment.colorScheme : Ui.ColorScheme.light

    function sync() {
        if (presenter.context && presenter.context.isActive) {
            presenter.shown = presenter.context.currentAlert()
            presenter.open()
        } else if (presenter.visible) {
            presenter.close()
        }
    }

    anchors.centerIn: T.Overlay.overlay
    width: 270
    modal: true
    dim: true
    closePolicy: T.Popup.CloseOnEscape
    Component.onCompleted: PopupInputGuard.guard(presenter)
    padding: 16
    topPadding: 20
    bottomPadding: 0
    implicitHeight: implicitHeaderHeight + implicitContentHeight + topPadding + bottomPadding + implicitFooterHeight

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.3)
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
        NumberAnimation { property: "scale"; from: 1.1; to: 1; duration: 200; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; to: 0; duration: 150 }
    }

    background: Rectangle {
        radius: 14
        color: SystemPalette_.color(SystemPalette_.Role.secondaryBackground, presenter.scheme)
    }

    contentItem: Column {
        spacing: 4
        Text {
            width: parent.width
            text: presenter.shown ? presenter.shown.title : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Fonts.style(Fonts.TextStyle.headline)
            color: SystemPalette_.color(SystemPalette_.Role.label, presenter.scheme)
        }
        Text {
            width: parent.width
            visible: presenter.shown !== null && presenter.shown.hasMessage
            text: presenter.shown ? presenter.shown.message : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Fonts.style(Fonts.TextStyle.footnote)
            color: SystemPalette_.color(SystemPalette_.Role.label, presenter.scheme)
        }
        Item {
            width: 1
            height: 16
        }
    }

    footer: Column {
        Repeater {
            model: presenter.shown ? presenter.shown.buttonTitles : []
            delegate: T.AbstractButton {
                id: button
                required property int index
                required property string modelData
                objectName: "alertButton" + button.index
                width: presenter.width
                implicitHeight: 44
                text: button.modelData
                Accessible.name: button.modelData
                FocusMark {
                    radius: 0
                }
                // Space, Return and Enter: down while held, clicked once when let go.
                KeyClick {}
                background: Rectangle {
                    color: button.down ? SystemPalette_.color(SystemPalette_.Role.fill, presenter.scheme) : "transparent"
                    Rectangle {
                        width: parent.width
                        height: 0.5
                        color: SystemPalette_.color(SystemPalette_.Role.separator, presenter.scheme)
                    }
                }
                contentItem: Text {
                    text: button.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: Fonts.style(Fonts.TextStyle.headline)
                    color: SystemPalette_.color(SystemPalette_.Role.accent, presenter.scheme)
                }
                onClicked: presenter.context.respond(button.index)
            }
        }
    }

    onClosed: {
        if (presenter.context && presenter.context.isActive)
            presenter.context.isActive = false
    }

    Connections {
        target: presenter.context
        function onIsActiveChanged() { presenter.sync() }
        // A later presentation while one is shown replaces what it shows.
        function onContentChanged() { presenter.sync() }
    }

    onContextChanged: {
        if (presenter.context && presenter.parent)
            presenter.context.provideTo(presenter.parent)
        presenter.sync()
    }
}
