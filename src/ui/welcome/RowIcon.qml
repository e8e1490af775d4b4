import QtQuick
import Larkspindle

// A symbol in white on a small rounded tile of the row's colour; decoration only.
Rectangle {
    property string systemName
    property color tileColor

    implicitWidth: 28
    implicitHeight: 28
    radius: 7
    color: tileColor
    Accessible.ignored: true

    SymbolIcon {
        anchors.centerIn: parent
        name: parent.systemName
        color: "white"
        pointSize: 13
    }
}
