import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// One row of a settings form: a title, an optional second line under it, and the row's
// control at the trailing edge. A row after the first draws a hairline above itself.
Item {
    id: row

    property string title
    property string subtitle
    property bool divider: false
    default property alias control: slot.data

    Layout.fillWidth: true
    implicitWidth: texts.implicitWidth + slot.implicitWidth + 36
    implicitHeight: Math.max(texts.implicitHeight, slot.implicitHeight) + 18

    Rectangle {
        visible: row.divider
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        height: 1
        color: Colors.separator
    }
    ColumnLayout {
        id: texts
        anchors.left: parent.left
        anchors.right: slot.left
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Label {
            Layout.fillWidth: true
            text: row.title
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Colors.text
        }
        Label {
            objectName: row.objectName.length > 0 ? row.objectName + "Subtitle" : ""
            Layout.fillWidth: true
            visible: row.subtitle.length > 0
            text: row.subtitle
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Colors.secondary
        }
    }
    Item {
        id: slot
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
        width: implicitWidth
        height: implicitHeight
    }
}
