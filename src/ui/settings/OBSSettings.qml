import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// The OBS row: the WebSocket password (saved by the button and by Return) and the monitor's
// state in words.
RowLayout {
    id: root

    property ObsPasswordModel row

    spacing: 8
    onVisibleChanged: if (visible && row) row.appear()
    onRowChanged: if (visible && row) row.appear()

    TwoLineLabel {
        objectName: "obsLabel"
        Layout.fillWidth: true
        title: qsTr("OBS WebSocket password")
        detail: root.row ? root.row.statusText : ""
    }
    TextField {
        objectName: "obsPassword"
        implicitWidth: 160
        echoMode: TextInput.Password
        placeholderText: qsTr("Optional")
        text: root.row ? root.row.password : ""
        Accessible.name: qsTr("OBS WebSocket password")
        onTextEdited: root.row.password = text
        onAccepted: root.row.save()
    }
    Button {
        objectName: "obsSave"
        text: qsTr("Save")
        Accessible.name: text
        onClicked: root.row.save()
    }
}
