import QtQuick
import QtQuick.Controls as C
import QtQuick.Templates as T
import MivoraChat

// The entry view's card at the bottom: "Напишите сообщение" opens the choice
// of a public thread; a choice pushes that thread, Escape or a click outside
// closes it with none. Without loaded threads a tap starts their load and
// opens the dialog at once, which fills when they arrive; until then it shows
// the load under way, and when the load failed it says so and offers the
// reload. Texts go through the host's translators.
Item {
    id: card

    // The MivoraContentController whose threads are offered.
    property var controller
    readonly property alias dialog: dialog
    readonly property alias button: button
    readonly property int scheme: card.Environment.colorScheme
    readonly property color secondary: SystemPalette_.secondary(card.scheme)
    // The notice's colour: the secondary colour drawn opaque, as the
    // platform's materials draw it vibrant (translucent, it reads at 3.5:1).
    readonly property color noticeColor: Qt.alpha(card.secondary, 1)

    implicitHeight: column.implicitHeight

    // A thread load shows for at least `minimumLoading` ms: a refusal that
    // comes at once would leave the failure in place without a sign that the
    // reload ran.
    readonly property int minimumLoading: 600
    readonly property bool loadingThreads: card.controller ? card.controller.threadsLoading === true : false
    readonly property bool showsLoading: card.loadingThreads || loadingShown.running
    onLoadingThreadsChanged: {
        if (card.loadingThreads)
            loadingShown.restart()
    }
    Timer {
        id: loadingShown
        interval: card.minimumLoading
    }
    // The height of the failure last shown.
    property real failedHeight: 0

    MaterialBackground {
        anchors.fill: parent
        blurStyle: 7
        blur: 3
        radius: 0
        fill: Qt.alpha(ChatThemeProvider.theme.messageFieldColors.bottomBarBackgroundColor, 0.3)
        borderColor: "transparent"
        borderWidth: 0
        contentColor: card.noticeColor
    }

    Column {
        id: column
        width: parent.width
        // The button's outer padding above it (a child's own y is ignored in a Column).
        topPadding: 8

        AsyncButton {
            id: button
            objectName: "newConversationButton"
            x: 16
            width: parent.width - 32
            height: 33 + 16
            button.focusRadius: 13
            action: function () {
                if (card.controller.threads.length === 0)
                    card.controller.fetchThreads()
                dialog.open()
            }
            label: Rectangle {
                radius: 13
                color: ChatThemeProvider.theme.generalColors.primaryColor
                implicitWidth: button.width
                implicitHeight: 33 + 16
                layer.enabled: true
                layer.effect: Shadow {
                    objectName: "cardShadow"
                    style: ViewShadowStyles.make(Qt.alpha(card.secondary, card.secondary.a * 0.33), 3, 0, 0)
                }

                SymbolLabel {
                    anchors.centerIn: parent
                    text: StandardButtons.localizedTitle("Напишите сообщение", "")
                    symbol: "square.and.pencil"
                    color: "white"
                    font: Fonts.style(Fonts.TextStyle.headline)
                }
            }
        }

        // The button's outer padding below it.
        Item {
            width: 1
            height: 8
        }

        Text {
            objectName: "notice"
            width: parent.width
            padding: 6
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: StandardButtons.localizedTitle(
                      "Мы на связи 7 дней в неделю. Оставьте своё сообщение, и мы ответим вам, как только это будет возможно.", "")
            font: Fonts.style(Fonts.TextStyle.caption2)
            color: card.noticeColor
        }
    }

    C.Popup {
        id: dialog
        objectName: "threadDialog"
        parent: T.Overlay.overlay
        modal: true
        // Focused, so that Escape reaches it.
        focus: true
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
        Component.onCompleted: PopupInputGuard.guard(dialog)
        anchors.centerIn: parent
        width: parent ? Math.min(parent.width - 32, 360) : 300
        padding: 12
        background: Rectangle {
            radius: 14
            color: SystemPalette_.color(SystemPalette_.Role.secondaryBackground, card.scheme)
        }
        contentItem: Column {
            spacing: 4
            Text {
                objectName: "dialogTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: StandardButtons.localizedTitle("Напишите нам сообщение", "")
                font: Fonts.style(Fonts.TextStyle.headline)
                color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, card.scheme)
                bottomPadding: 8
            }
            Repeater {
                model: card.controller ? card.controller.threads : []
                T.AbstractButton {
                    required property var modelData
                    required property int index
                    objectName: "threadChoice" + index
                    width: parent.width
                    implicitHeight: 44
                    opacity: down ? 0.5 : 1
                    FocusMark {
                        radius: 0
                    }
                    // Space, Return and Enter: down while held, clicked once when let go.
                    KeyClick {}
                    contentItem: Text {
                        text: modelData.title
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        font: Fonts.style(Fonts.TextStyle.body)
                        color: SystemPalette_.color(SystemPalette_.Role.accent, card.scheme)
                    }
                    onClicked: {
                        dialog.close()
                        card.Navigation.append(card.controller.threadValue(index))
                    }
                }
            }
            // In place of the choices while there are none.
            Loader {
                objectName: "threadsPlaceholder"
                width: parent.width
                active: card.controller !== null && card.controller !== undefined
                        && card.controller.threads.length === 0
                visible: active
                sourceComponent: card.showsLoading ? threadsLoading
                               : card.controller && card.controller.threadsFailed ? threadsFailed
                               : noThreads
            }
        }
    }

    Component {
        id: threadsLoading
        Item {
            objectName: "threadsLoading"
            // In a failure's place, as tall: the dialog keeps its size.
            implicitHeight: Math.max(88, card.failedHeight)
            C.BusyIndicator {
                anchors.centerIn: parent
                running: true
                palette.dark: ChatThemeProvider.theme.generalColors.primaryColor
            }
        }
    }

    Component {
        id: threadsFailed
        ContentUnavailableView {
            objectName: "threadsFailed"
            onImplicitHeightChanged: card.failedHeight = implicitHeight
            design: Fonts.Design.default_
            symbol: "network.slash"
            message: StandardButtons.localizedTitle("Не удалось загрузить список тем. Проверьте подключение и попробуйте ещё раз.", "")
            messageColor: SystemPalette_.primary(scheme)
            actionTitle: "Обновить"
            action: function () {
                return card.controller.reloadThreads()
            }
        }
    }

    Component {
        id: noThreads
        Text {
            objectName: "noThreads"
            padding: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: StandardButtons.localizedTitle("Сейчас нет тем для нового сообщения.", "")
            font: Fonts.style(Fonts.TextStyle.body)
            color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, card.scheme)
        }
    }
}
