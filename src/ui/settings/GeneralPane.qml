import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// The General pane: opening at login, software updates, and the way to the desktop's sound
// settings.
Item {
    id: root

    required property GeneralPaneModel model

    implicitWidth: 520
    implicitHeight: form.implicitHeight + 40

    ColumnLayout {
        id: form
        anchors.fill: parent
        anchors.margins: 20
        spacing: 18

        FormSection {
            title: qsTr("Startup")
            FormRow {
                title: qsTr("Launch at login")
                SettingSwitch {
                    objectName: "launchAtLogin"
                    checked: root.model.launchAtLogin.on
                    Accessible.name: qsTr("Launch at login")
                    // The switch shows what the login item ended at, not what was asked.
                    onToggled: {
                        root.model.launchAtLogin.on = checked
                        checked = Qt.binding(() => root.model.launchAtLogin.on)
                    }
                }
            }
        }

        FormSection {
            title: qsTr("Updates")
            FormRow {
                objectName: "updateRow"
                title: qsTr("Software updates")
                subtitle: root.model.updates.status
                FormButton {
                    objectName: "checkForUpdates"
                    text: qsTr("Check for Updates")
                    enabled: root.model.updates.isConfigured && !root.model.updates.isChecking
                    onClicked: root.model.updates.check()
                }
            }
            FormRow {
                divider: true
                title: qsTr("Check for updates automatically")
                SettingSwitch {
                    objectName: "autoUpdates"
                    checked: root.model.autoUpdates
                    enabled: root.model.updates.isConfigured
                    Accessible.name: qsTr("Check for updates automatically")
                    onToggled: {
                        root.model.autoUpdates = checked
                        checked = Qt.binding(() => root.model.autoUpdates)
                    }
                }
            }
        }

        FormSection {
            title: qsTr("Permissions")
            FormRow {
                title: qsTr("System audio access")
                subtitle: qsTr("Needed to capture and change each app’s audio.")
                FormButton {
                    objectName: "openSoundSettings"
                    visible: root.model.canOpenSoundSettings
                    text: qsTr("Open Settings…")
                    onClicked: root.model.openSoundSettings()
                }
            }
        }
    }
}
