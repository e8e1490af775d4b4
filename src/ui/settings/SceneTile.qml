import QtQuick
import Larkspindle

// A scene's picture: its symbol in white on a rounded tile of the symbol's colour.
Rectangle {
    property string iconName
    property real pointSize: 11

    implicitWidth: 24
    implicitHeight: 24
    radius: 6
    Accessible.ignored: true

    SymbolIcon {
        anchors.centerIn: parent
        name: parent.iconName
        color: "white"
        pointSize: parent.pointSize
    }
}
