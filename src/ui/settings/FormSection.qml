import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// One section of a grouped form: an optional header, rows on a rounded box, an optional
// footer in the caption font.
ColumnLayout {
    id: section

    property string header
    property string footer
    default property alias rows: box.data

    spacing: 6

    Label {
        visible: section.header.length > 0
        Layout.leftMargin: 4
        text: section.header
        font.weight: Font.DemiBold
        color: Colors.secondary
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: box.implicitHeight + 20
        radius: 8
        color: Colors.controlBackground
        border.color: Colors.separator
        ColumnLayout {
            id: box
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10
        }
    }
    Label {
        visible: section.footer.length > 0
        Layout.fillWidth: true
        Layout.leftMargin: 4
        text: section.footer
        font.pixelSize: 11
        color: Colors.secondary
        wrapMode: Text.WordWrap
    }
}
