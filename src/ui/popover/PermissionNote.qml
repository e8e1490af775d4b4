import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// The orange note under the list while the store reports a problem: the text, wrapped, and
// the one button that fixes it.
Rectangle {
    id: root

    required property AudioStore store
    property string text

    implicitHeight: column.implicitHeight + 20
    radius: 10
    color: Qt.rgba(Colors.orange.r, Colors.orange.g, Colors.orange.b, 0.12)

    PermissionNoteState {
        id: state
        permission: root.store.permission
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 6

        Label {
            objectName: "permissionText"
            Layout.fillWidth: true
            text: root.text
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Colors.text
            textFormat: Text.PlainText
        }

        Button {
            id: button
            objectName: "permissionButton"
            text: state.buttonText
            visible: state.hasButton
            font.pixelSize: 11
            padding: 4
            leftPadding: 10
            rightPadding: 10
            Accessible.name: text
            onClicked: {
                // To the front first, so the prompt or the settings open over us.
                if (root.Window.window)
                    root.Window.window.requestActivate();
                state.ask();
            }
            contentItem: Label {
                text: button.text
                font: button.font
                color: Colors.text
                horizontalAlignment: Text.AlignHCenter
            }
            background: Rectangle {
                radius: 5
                color: button.down ? Colors.separator : Colors.controlBackground
                border.color: Colors.separator
                border.width: 1
            }
        }
    }
}
