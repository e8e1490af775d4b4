import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// A form row's label: the title and a second line in the secondary colour.
ColumnLayout {
    property string title
    property string detail

    spacing: 1
    Label {
        text: parent.title
        color: Colors.text
    }
    Label {
        Layout.fillWidth: true
        text: parent.detail
        font.pixelSize: 11
        color: Colors.secondary
        wrapMode: Text.WordWrap
    }
}
