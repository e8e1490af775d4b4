import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// One step of the Focus help: what it is for, and the address in a box with Copy.
ColumnLayout {
    id: root

    property string title
    property string address
    signal copy

    spacing: 6

    Label {
        Layout.fillWidth: true
        text: root.title + qsTr(", open this address:")
        color: Colors.text
        wrapMode: Text.WordWrap
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: boxRow.implicitHeight + 16
        radius: 8
        color: Colors.quaternaryFill
        RowLayout {
            id: boxRow
            anchors.fill: parent
            anchors.margins: 8
            TextEdit {
                objectName: "address"
                Layout.fillWidth: true
                text: root.address
                readOnly: true
                textFormat: TextEdit.PlainText
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.family: "monospace"
                font.pixelSize: 12
                color: Colors.text
                Accessible.name: root.address
            }
            Button {
                objectName: "copy"
                text: qsTr("Copy")
                font.pixelSize: 11
                Accessible.name: root.title + " " + text
                onClicked: root.copy()
            }
        }
    }
}
