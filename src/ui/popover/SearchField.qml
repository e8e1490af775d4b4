import QtQuick
import QtQuick.Controls
import Larkspindle

// The search field: a magnifying glass, the text, and a clear button while there is text.
Rectangle {
    id: root

    property alias text: field.text

    implicitHeight: 32
    radius: height / 2
    color: Colors.quaternaryFill

    SymbolIcon {
        id: glass
        anchors.left: parent.left
        anchors.leftMargin: 11
        anchors.verticalCenter: parent.verticalCenter
        name: "magnifyingglass"
        color: Colors.secondary
        pointSize: 12
    }

    TextField {
        id: field
        objectName: "searchField"
        anchors.left: glass.right
        anchors.leftMargin: 6
        anchors.right: clear.visible ? clear.left : parent.right
        anchors.rightMargin: clear.visible ? 6 : 11
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 0
        rightPadding: 0
        topPadding: 0
        bottomPadding: 0
        background: null
        placeholderText: qsTr("Search")
        placeholderTextColor: Colors.secondary
        color: Colors.text
        selectionColor: Colors.accent
        selectedTextColor: Colors.onAccent
        font.pixelSize: 13
        Accessible.name: qsTr("Search")
    }

    AbstractButton {
        id: clear
        objectName: "clearSearch"
        visible: field.text.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 11
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 20
        implicitHeight: 20
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Clear search")
        contentItem: SymbolIcon {
            name: "xmark.circle.fill"
            color: Colors.secondary
            pointSize: 12
        }
        onClicked: field.text = ""
    }
}
