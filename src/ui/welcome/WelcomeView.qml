import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// The Welcome window's content: what the program does, the audio access row that follows the
// permission live, the login switch, where the program lives, and the button that ends it.
Item {
    id: root

    required property WelcomeModel model

    implicitWidth: 500
    implicitHeight: column.implicitHeight + 28 + 22

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.topMargin: 28
        anchors.bottomMargin: 22
        spacing: 0

        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 88
            Layout.preferredHeight: 88
            sourceSize.width: Math.ceil(88 * Screen.devicePixelRatio)
            sourceSize.height: Math.ceil(88 * Screen.devicePixelRatio)
            source: "qrc:/icons/larkspindle.svg"
            fillMode: Image.PreserveAspectFit
            smooth: true
            Accessible.ignored: true
        }

        Label {
            objectName: "welcomeTitle"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 14
            text: qsTr("Welcome to Larkspindle")
            font.pixelSize: 17
            font.bold: true
            color: Colors.text
        }

        Label {
            objectName: "welcomeLead"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            Layout.maximumWidth: 340
            Layout.fillWidth: true
            text: root.model.lead
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 13
            color: Colors.secondary
        }

        // The card with the access row and the login row.
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 24
            implicitHeight: card.implicitHeight
            radius: 12
            color: Qt.rgba(Colors.quaternaryFill.r, Colors.quaternaryFill.g,
                           Colors.quaternaryFill.b, Colors.quaternaryFill.a * 0.6)

            ColumnLayout {
                id: card
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 0

                RowLayout {
                    id: accessRow
                    Layout.fillWidth: true
                    Layout.margins: 12
                    spacing: 12

                    RowIcon {
                        Layout.alignment: Qt.AlignTop
                        systemName: "waveform"
                        tileColor: Colors.accent
                    }
                    ColumnLayout {
                        Layout.alignment: Qt.AlignTop
                        Layout.fillWidth: true
                        spacing: 3
                        Label {
                            text: qsTr("Audio access")
                            font.pixelSize: 13
                            color: Colors.text
                        }
                        Label {
                            id: accessText
                            objectName: "accessText"
                            Layout.fillWidth: true
                            text: root.model.accessText
                            wrapMode: Text.Wrap
                            font.pixelSize: 12
                            color: Colors.secondary
                        }
                    }
                    Item {
                        id: accessControl
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: Math.max(allowed.visible ? allowed.implicitWidth : 0,
                                                openSettings.visible ? openSettings.implicitWidth : 0,
                                                allow.visible ? allow.implicitWidth : 0)
                        implicitHeight: Math.max(allowed.visible ? allowed.implicitHeight + 2 : 0,
                                                 openSettings.visible ? openSettings.implicitHeight : 0,
                                                 allow.visible ? allow.implicitHeight : 0)

                        // A status change springs the control in.
                        scale: 1
                        Connections {
                            target: root.model
                            function onStatusChanged() {
                                spring.from = 0.85
                                spring.restart()
                            }
                        }
                        SpringAnimation on scale {
                            id: spring
                            to: 1
                            spring: 8
                            damping: 0.5
                            epsilon: 0.002
                            running: false
                        }

                        RowLayout {
                            id: allowed
                            objectName: "allowedLabel"
                            y: 2
                            visible: root.model.access === "allowed"
                            spacing: 4
                            Accessible.role: Accessible.StaticText
                            Accessible.name: qsTr("Allowed")
                            SymbolIcon {
                                name: "checkmark.circle.fill"
                                color: Colors.green
                                pointSize: 12
                            }
                            Label {
                                text: qsTr("Allowed")
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: Colors.green
                                Accessible.ignored: true
                            }
                        }
                        FormButton {
                            id: openSettings
                            objectName: "openSettingsButton"
                            visible: root.model.access === "openSettings" && root.model.canOpenSettings
                            text: qsTr("Open Settings…")
                            onClicked: root.model.openSettings()
                        }
                        FormButton {
                            id: allow
                            objectName: "allowButton"
                            visible: root.model.access === "allow"
                            text: qsTr("Allow…")
                            onClicked: root.model.allow()
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.leftMargin: 52
                    implicitHeight: 1
                    color: Colors.separator
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 12
                    spacing: 12

                    RowIcon {
                        systemName: "power"
                        tileColor: "#8e8e93"
                    }
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Open at login")
                        font.pixelSize: 13
                        color: Colors.text
                        Accessible.ignored: true
                    }
                    SettingSwitch {
                        id: loginSwitch
                        objectName: "loginSwitch"
                        checked: root.model.launchAtLogin.on
                        Accessible.name: qsTr("Open at login")
                        // The switch shows what the login item ended at, not what was asked.
                        onToggled: {
                            root.model.launchAtLogin.on = checked
                            checked = Qt.binding(() => root.model.launchAtLogin.on)
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 20
            spacing: 10

            MenuBarHint {}
            Label {
                objectName: "whereItLives"
                Layout.fillWidth: true
                text: root.model.whereItLives
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Colors.secondary
            }
            ProminentButton {
                id: doneButton
                objectName: "doneButton"
                Layout.leftMargin: 2
                text: root.model.doneLabel
                onClicked: root.model.finish()
            }
        }
    }
}
