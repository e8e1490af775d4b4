import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// One group of a settings form: a text header over a rounded box of rows.
ColumnLayout {
    id: section

    property string title
    default property alias rows: box.data

    Layout.fillWidth: true
    spacing: 6

    Label {
        Layout.leftMargin: 4
        text: section.title
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Colors.text
        Accessible.role: Accessible.Heading
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: box.implicitHeight
        radius: 8
        // On dark, a step lighter than the window: text fields and spin boxes, drawn in the
        // darker control colour, then stand out of the box instead of vanishing into it.
        color: Colors.dark ? Qt.lighter(Colors.windowBackground, 1.2) : Colors.controlBackground
        border.color: Colors.separator
        border.width: 1

        ColumnLayout {
            id: box
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
        }
    }
}
