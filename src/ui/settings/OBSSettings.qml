import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// The OBS row: the WebSocket password (saved by the button and by Return) and the monitor's
// state in words under its title.
FormRow {
    id: root

    property ObsPasswordModel row

    title: qsTr("OBS WebSocket password")
    subtitle: row ? row.statusText : ""
    onVisibleChanged: if (visible && row) row.appear()
    onRowChanged: if (visible && row) row.appear()

    Row {
        spacing: 8
        TextField {
            objectName: "obsPassword"
            width: 160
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
}
