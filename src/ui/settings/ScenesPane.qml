import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// The Scenes tab: the scene list with add and delete on the left, the editor of the selected
// scene (or "No Scenes") on the right.
Item {
    id: root

    required property ScenesPaneModel pane
    // Given to every view of the window; the pane's model holds what it needs.
    property AudioStore store
    property SceneController scenes

    implicitWidth: 780
    implicitHeight: 600

    Component.onCompleted: pane.appear()

    Rectangle {
        anchors.fill: parent
        color: Colors.windowBackground
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 200
            Layout.maximumWidth: 200
            Layout.fillWidth: false
            Layout.fillHeight: true
            spacing: 0

            ListView {
                id: list
                objectName: "sceneList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                topMargin: 8
                model: root.pane.rows
                Accessible.role: Accessible.List
                Accessible.name: qsTr("Scenes")
                delegate: SceneListRow {
                    width: ListView.view.width
                    selected: root.pane.selection === sceneId
                    onClicked: root.pane.selection = sceneId
                }
            }

            RowLayout {
                Layout.margins: 8
                spacing: 0

                ToolButton {
                    objectName: "addScene"
                    implicitWidth: 24
                    implicitHeight: 22
                    flat: true
                    background: Rectangle { radius: 4; color: parent.hovered ? Colors.quaternaryFill : "transparent" }
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Add a scene")
                    Accessible.name: qsTr("Add a scene")
                    contentItem: Item {
                        SymbolIcon { anchors.centerIn: parent; name: "plus"; pointSize: 11 }
                    }
                    onClicked: root.pane.addScene()
                }
                ToolButton {
                    objectName: "deleteScene"
                    implicitWidth: 24
                    implicitHeight: 22
                    flat: true
                    enabled: root.pane.canDelete
                    background: Rectangle { radius: 4; color: parent.hovered ? Colors.quaternaryFill : "transparent" }
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Delete the selected scene")
                    Accessible.name: qsTr("Delete the selected scene")
                    contentItem: Item {
                        SymbolIcon {
                            anchors.centerIn: parent
                            name: "minus"
                            pointSize: 11
                            opacity: parent.parent.enabled ? 1 : 0.35
                        }
                    }
                    onClicked: root.pane.deleteSelected()
                }
                Item { Layout.fillWidth: true }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 1
            color: Colors.separator
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            SceneDetail {
                objectName: "sceneDetail"
                anchors.fill: parent
                visible: editor !== null
                editor: root.pane.editor
            }

            ColumnLayout {
                objectName: "noScenes"
                anchors.centerIn: parent
                visible: root.pane.editor === null
                spacing: 8
                SymbolIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "slider.horizontal.3"
                    color: Colors.secondary
                    pointSize: 34
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("No Scenes")
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: Colors.text
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("Add a scene to choose which apps keep playing.")
                    color: Colors.secondary
                }
            }
        }
    }
}
