import QtQuick
import QtQuick.Controls
import Larkspindle

// Placeholder until the Scenes pane lands: the tab's size and its two models.
Item {
    required property AudioStore store
    required property SceneController scenes

    implicitWidth: 780
    implicitHeight: 600

    Label {
        anchors.centerIn: parent
        text: qsTr("Scenes")
        color: Colors.secondary
    }
}
