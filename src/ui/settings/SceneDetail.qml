import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// The editor of one scene: symbol, name and the on/off button; the kept apps and what
// happens to the rest; when it turns on. Every change is stored at once by the model.
ScrollView {
    id: root

    property SceneEditorModel editor

    // Brings an item of the form into view (the recorder, the schedule).
    function reveal(item) {
        const y = item.mapToItem(contentItem.contentItem, 0, 0).y
        contentItem.contentY = Math.max(0, Math.min(y - 20, contentItem.contentHeight - height))
    }

    contentWidth: availableWidth
    clip: true

    ColumnLayout {
        width: root.availableWidth - 40
        x: 20
        y: 20
        spacing: 18

        // Section 1: icon, name, on/off.
        FormSection {
            Layout.fillWidth: true
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 10
                spacing: 10

                Button {
                    id: iconButton
                    objectName: "iconMenu"
                    flat: true
                    padding: 0
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Choose an icon")
                    Accessible.name: qsTr("Choose an icon")
                    contentItem: SceneTile {
                        implicitWidth: 28
                        implicitHeight: 28
                        radius: 7
                        pointSize: 13
                        iconName: root.editor ? root.editor.iconName : ""
                        color: root.editor ? root.editor.tileColor : "transparent"
                    }
                    background: null
                    onClicked: symbolMenu.open()
                    Menu {
                        id: symbolMenu
                        objectName: "symbolMenu"
                        y: iconButton.height
                        Repeater {
                            model: root.editor ? root.editor.symbols : []
                            MenuItem {
                                required property var modelData
                                required property int index
                                objectName: "symbol_" + modelData.label
                                text: modelData.label
                                icon.source: Symbols.url(modelData.iconName, Colors.text)
                                onTriggered: root.editor.symbol = index
                            }
                        }
                    }
                }

                TextField {
                    objectName: "nameField"
                    Layout.fillWidth: true
                    placeholderText: qsTr("Scene name")
                    text: root.editor ? root.editor.name : ""
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: Colors.text
                    placeholderTextColor: Colors.tertiary
                    horizontalAlignment: Text.AlignLeft
                    background: null
                    Accessible.name: qsTr("Name")
                    onTextEdited: root.editor.name = text
                }

                Button {
                    objectName: "toggleButton"
                    text: root.editor ? root.editor.toggleLabel : ""
                    Accessible.name: text
                    onClicked: root.editor.toggle()
                }
            }
        }

        // Section 2: the kept apps.
        FormSection {
            Layout.fillWidth: true
            title: qsTr("Keep playing")

            Repeater {
                objectName: "keptApps"
                model: root.editor ? root.editor.keep : null
                KeptAppRow {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.topMargin: 6
                    editor: root.editor
                }
            }

            FormRow {
                objectName: "othersRow"
                divider: root.editor !== null && root.editor.keep.count > 0
                title: qsTr("Everything else")
                subtitle: qsTr("Other apps and system sounds")
                ComboBox {
                    objectName: "othersMenu"
                    implicitWidth: 170
                    model: root.editor ? root.editor.othersLabels : []
                    currentIndex: root.editor ? root.editor.others : 0
                    Accessible.name: qsTr("Everything else")
                    onActivated: index => root.editor.others = index
                }
            }

            Button {
                id: addApp
                objectName: "addApp"
                Layout.leftMargin: 12
                Layout.bottomMargin: 10
                text: qsTr("Add App…")
                Accessible.name: text
                onClicked: root.editor.openPicker()

                Popup {
                    objectName: "pickerPopup"
                    // Below the button, or above it when the window ends first.
                    y: addApp.mapToItem(null, 0, addApp.height).y + height + 4 <= root.Window.height
                       ? addApp.height + 4 : -height - 4
                    width: 280
                    height: 340
                    padding: 0
                    visible: root.editor !== null && root.editor.picker !== null
                    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
                    onClosed: if (root.editor) root.editor.closePicker()
                    background: Rectangle {
                        radius: 8
                        color: Colors.windowBackground
                        border.color: Colors.separator
                    }
                    AppPicker {
                        anchors.fill: parent
                        picker: root.editor ? root.editor.picker : null
                        onPicked: id => root.editor.pick(id)
                    }
                }
            }
        }

        // Section 3: turning on.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            FormSection {
                Layout.fillWidth: true
                title: qsTr("Turn on")

                FormRow {
                    objectName: "triggerRow"
                    title: qsTr("Turn on automatically")
                    subtitle: root.editor ? root.editor.triggerDescription : ""
                    ComboBox {
                        objectName: "triggerMenu"
                        implicitWidth: 200
                        model: root.editor ? root.editor.triggerLabels : []
                        currentIndex: root.editor ? root.editor.trigger : 0
                        Accessible.name: qsTr("Turn on automatically")
                        onActivated: index => root.editor.trigger = index
                    }
                }

                FormRow {
                    objectName: "focusRow"
                    visible: root.editor !== null && root.editor.showsFocusRow
                    divider: true
                    title: qsTr("Focus automation")
                    Button {
                        objectName: "focusHowTo"
                        text: qsTr("How to Set Up…")
                        Accessible.name: text
                        onClicked: root.editor.openFocusHelp()
                    }
                }

                OBSSettings {
                    objectName: "obsRow"
                    visible: root.editor !== null && root.editor.showsObsRow
                    divider: true
                    row: root.editor ? root.editor.obs : null
                }

                FormRow {
                    objectName: "scheduleRow"
                    divider: true
                    title: qsTr("On a schedule")
                    subtitle: root.editor ? root.editor.scheduleLine : ""
                    SettingSwitch {
                        objectName: "scheduleSwitch"
                        checked: root.editor !== null && root.editor.scheduleOn
                        Accessible.name: qsTr("On a schedule")
                        onToggled: root.editor.scheduleOn = checked
                    }
                }

                // Slides in and out with a spring as the schedule turns on and off.
                Item {
                    objectName: "scheduleSlot"
                    Layout.fillWidth: true
                    clip: true
                    implicitHeight: root.editor !== null && root.editor.scheduleOn
                                    ? scheduleEditor.implicitHeight + 10 : 0
                    visible: implicitHeight > 0.5
                    // A spring of response 0.2 s and damping fraction 0.85 in SpringAnimation's
                    // terms (it steps every 16 ms): spring = (2π/0.2)² × 0.016, damping =
                    // 2 × 0.85 × (2π/0.2) × 0.016.
                    Behavior on implicitHeight {
                        SpringAnimation { spring: 15.8; damping: 0.85; epsilon: 0.5 }
                    }
                    ScheduleEditor {
                        id: scheduleEditor
                        objectName: "scheduleEditor"
                        x: 12
                        width: parent.width - 24
                        schedule: root.editor ? root.editor.schedule : null
                    }
                }

                FormRow {
                    objectName: "shortcutRow"
                    divider: true
                    title: qsTr("Keyboard shortcut")
                    ShortcutRecorder {
                        recorder: root.editor ? root.editor.recorder : null
                    }
                }

                FormRow {
                    objectName: "menuBarRow"
                    divider: true
                    title: qsTr("Show in tray")
                    subtitle: qsTr("Adds it to the scene buttons in the popover.")
                    SettingSwitch {
                        objectName: "menuBarSwitch"
                        checked: root.editor !== null && root.editor.showInMenuBar
                        Accessible.name: qsTr("Show in tray")
                        onToggled: root.editor.showInMenuBar = checked
                    }
                }
            }

            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 4
                text: qsTr("When a scene turns off, every app goes back to the volume it had before.")
                font.pixelSize: 11
                color: Colors.secondary
                wrapMode: Text.WordWrap
            }
        }
    }

    FocusHelp {
        objectName: "focusHelp"
        help: root.editor ? root.editor.focusHelp : null
        visible: help !== null
        onDone: root.editor.closeFocusHelp()
    }
}
