import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// The popover's content: header, scene buttons, tabs, search, caption, the list of sources,
// the permission note and the footer.
Item {
    id: root

    required property AudioStore store
    required property SceneController scenes

    signal settingsRequested
    signal quitRequested

    PopoverActions {
        id: actions
        store: root.store
        scenes: root.scenes
    }

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 24

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        // Header
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.topMargin: 4
            Label {
                text: qsTr("Larkspindle", "app name")
                font.pixelSize: 15
                font.bold: true
                color: Colors.text
            }
            Item { Layout.fillWidth: true }
            Button {
                id: unmuteAll
                objectName: "unmuteAll"
                text: qsTr("Unmute all")
                enabled: root.store.canUnmuteAll
                Accessible.name: text
                onClicked: actions.unmuteAll()
            }
        }

        // Footer
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "settingsButton"
                flat: true
                contentItem: SymbolIcon { name: "gearshape"; color: Colors.secondary }
                Accessible.name: qsTr("Settings")
                onClicked: root.settingsRequested()
            }
            Button {
                objectName: "quitButton"
                flat: true
                text: qsTr("Quit")
                onClicked: root.quitRequested()
            }
        }
    }
}
