import QtQuick
import QtQuick.Controls.Basic as Controls
import MivoraChat

// Debug screen: composes one local notification request and adds it to the
// centre (Save, enabled while the request is valid). New requests have no
// trigger; an edited request keeps its trigger, whose interval (at least 60
// seconds), date and time, and repeat flag can be changed. Qt Quick 6.4 has no
// date picker: the date and time are typed ("yyyy-MM-dd", "HH:mm").
//
//     LocalNotificationEditor { userNotificationCenter: c; onSaved: sheet.close() }
Item {
    id: root

    property alias userNotificationCenter: controller.userNotificationCenter
    property alias editedRequest: controller.editedRequest
    readonly property alias controller: controller
    readonly property int scheme: Environment.colorScheme
    // Its Controls draw in the scheme's colours, also when it is shown in a popup.
    onSchemeChanged: SystemPalette_.applyControls(root, root.scheme)
    Component.onCompleted: SystemPalette_.applyControls(root, root.scheme)

    signal saved

    implicitWidth: 390
    implicitHeight: 820

    LocalNotificationEditorController {
        id: controller
        onSaved: root.saved()
    }

    component SectionHeader: Text {
        width: form.width
        topPadding: 18
        bottomPadding: 6
        leftPadding: 16
        textFormat: Text.PlainText
        font: Fonts.style(Fonts.TextStyle.footnote)
        color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, root.scheme)
    }
    // A titled field: the label above, the text field under it.
    component Field: Column {
        id: field
        property string label
        property alias text: input.text
        property alias validator: input.validator
        signal edited(string text)
        signal finished(string text)
        x: 16
        width: form.width - 32
        topPadding: 6
        bottomPadding: 6
        spacing: 2
        Text {
            width: parent.width
            text: field.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Fonts.style(Fonts.TextStyle.footnote)
            color: SystemPalette_.color(SystemPalette_.Role.secondaryLabel, root.scheme)
        }
        Controls.TextField {
            id: input
            width: parent.width
            onTextEdited: field.edited(text)
            onEditingFinished: field.finished(text)
        }
    }
    component Toggle: Controls.Switch {
        x: 16
        width: form.width - 32
        font: Fonts.style(Fonts.TextStyle.body)
    }

    Rectangle {
        anchors.fill: parent
        color: SystemPalette_.color(SystemPalette_.Role.groupedBackground, root.scheme)
    }

    Item {
        id: titleBar
        width: parent.width
        height: 44
        z: 1
        MaterialFill {
            anchors.fill: parent
            material: Ui.Material.bar
        }
        LogBarButton {
            objectName: "save"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            title: qsTr("Save")
            enabled: controller.isValid
            onClicked: controller.save()
        }
    }

    Flickable {
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: form.height + 24
        clip: true

        Column {
            id: form
            width: parent.width

            SectionHeader { text: qsTr("Trigger") }
            Column {
                width: form.width
                visible: controller.triggerKind !== ""
                Field {
                    objectName: "timeInterval"
                    visible: controller.triggerKind === "timeInterval"
                    label: qsTr("Time Interval")
                    text: controller.timeInterval
                    validator: DoubleValidator { bottom: 0 }
                    onFinished: (value) => controller.timeInterval = Number(value)
                }
                Field {
                    objectName: "date"
                    visible: controller.triggerKind === "calendar"
                    label: qsTr("Date")
                    text: controller.calendarDateText
                    onFinished: (value) => controller.calendarDateText = value
                }
                Field {
                    objectName: "time"
                    visible: controller.triggerKind === "calendar"
                    label: qsTr("Time")
                    text: controller.calendarTimeText
                    onFinished: (value) => controller.calendarTimeText = value
                }
                Toggle {
                    objectName: "repeats"
                    text: qsTr("Repeats")
                    checked: controller.repeats
                    onToggled: controller.repeats = checked
                }
            }

            SectionHeader { text: qsTr("Details") }
            Field {
                objectName: "identifier"
                label: qsTr("Identifier")
                text: controller.identifier
                onEdited: (value) => controller.identifier = value
            }
            Field {
                objectName: "title"
                label: qsTr("Title")
                text: controller.title
                onEdited: (value) => controller.title = value
            }
            Field {
                objectName: "subtitle"
                label: qsTr("Subtitle")
                text: controller.subtitle
                onEdited: (value) => controller.subtitle = value
            }
            Field {
                objectName: "body"
                label: qsTr("Body")
                text: controller.bodyString
                onEdited: (value) => controller.bodyString = value
            }
            Controls.TextArea {
                objectName: "userInfo"
                x: 16
                width: form.width - 32
                topPadding: 8
                bottomPadding: 8
                text: controller.userInfoString
                font.family: "monospace"
                background: Rectangle {
                    border.width: 1
                    border.color: SystemPalette_.color(SystemPalette_.Role.separator, root.scheme)
                    color: SystemPalette_.color(SystemPalette_.Role.secondaryGroupedBackground, root.scheme)
                }
                onTextChanged: if (text !== controller.userInfoString) controller.userInfoString = text
            }
            Field {
                objectName: "badge"
                label: qsTr("Badge")
                text: controller.badge === undefined ? "" : controller.badge
                validator: IntValidator {}
                onEdited: (value) => controller.badge = value === "" ? undefined : parseInt(value)
            }
            Field {
                objectName: "categoryIdentifier"
                label: qsTr("Category Identifier")
                text: controller.categoryIdentifier
                onEdited: (value) => controller.categoryIdentifier = value
            }
            Field {
                objectName: "filterCriteria"
                label: qsTr("Filter Criteria")
                text: controller.filterCriteria
                onEdited: (value) => controller.filterCriteria = value
            }
            Field {
                objectName: "interruptionLevel"
                label: qsTr("Interruption Level")
                text: controller.interruptionLevel
                validator: IntValidator { bottom: 0 }
                onEdited: (value) => controller.interruptionLevel = parseInt(value || "0")
            }
            Field {
                objectName: "launchImageName"
                label: qsTr("Launch Image Name")
                text: controller.launchImageName
                onEdited: (value) => controller.launchImageName = value
            }
            Field {
                objectName: "relevanceScore"
                label: qsTr("Relevance Score")
                text: controller.relevanceScore
                validator: DoubleValidator {}
                onEdited: (value) => controller.relevanceScore = Number(value || "0")
            }
            Field {
                objectName: "targetContentIdentifier"
                label: qsTr("Target Content Identifier")
                text: controller.targetContentIdentifier
                onEdited: (value) => controller.targetContentIdentifier = value
            }
            Field {
                objectName: "threadIdentifier"
                label: qsTr("Thread Identifier")
                text: controller.threadIdentifier
                onEdited: (value) => controller.threadIdentifier = value
            }

            SectionHeader {
                visible: controller.attachments.length > 0
                text: qsTr("Attachments")
            }
            Repeater {
                model: controller.attachments
                delegate: Column {
                    required property var modelData
                    x: 16
                    width: form.width - 32
                    Text {
                        width: parent.width
                        elide: Text.ElideRight
                        text: qsTr("Identifier: %1").arg(modelData.identifier)
                        textFormat: Text.PlainText
                        color: SystemPalette_.primary(root.scheme)
                    }
                    Text {
                        width: parent.width
                        elide: Text.ElideMiddle
                        text: qsTr("URL: %1").arg(modelData.url)
                        textFormat: Text.PlainText
                        color: SystemPalette_.primary(root.scheme)
                    }
                }
            }
        }
    }
}
