import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// The list of installed apps a scene can keep, with a search field.
ColumnLayout {
    id: root

    property AppPickerModel picker
    signal picked(string id)

    spacing: 8

    TextField {
        objectName: "pickerSearch"
        Layout.fillWidth: true
        Layout.topMargin: 10
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        placeholderText: qsTr("Search apps")
        text: root.picker ? root.picker.query : ""
        Accessible.name: qsTr("Search apps")
        onTextEdited: root.picker.query = text
    }
    ListView {
        objectName: "pickerList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        Layout.bottomMargin: 10
        clip: true
        model: root.picker
        delegate: ItemDelegate {
            required property string appId
            required property string name
            objectName: "pickerRow"
            width: ListView.view.width
            padding: 4
            Accessible.name: name
            background: Rectangle { color: parent.hovered ? Colors.quaternaryFill : "transparent"; radius: 4 }
            contentItem: RowLayout {
                spacing: 8
                Image {
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    source: "image://appicon/" + appId
                    sourceSize.width: 20 * Screen.devicePixelRatio
                    sourceSize.height: 20 * Screen.devicePixelRatio
                    Accessible.ignored: true
                }
                Label {
                    Layout.fillWidth: true
                    text: name
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    color: Colors.text
                }
            }
            onClicked: root.picked(appId)
        }
    }
}
