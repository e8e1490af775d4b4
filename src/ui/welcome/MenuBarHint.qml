import QtQuick
import QtQuick.Layouts
import Larkspindle

// A miniature of a panel's right end with our tray glyph between two status symbols, so the
// user knows what to look for; decoration only.
Rectangle {
    implicitWidth: row.implicitWidth + 20
    implicitHeight: 26
    radius: 7
    color: Qt.rgba(0.11, 0.17, 0.35, 1)
    Accessible.ignored: true

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 8

        SymbolIcon {
            name: "wifi"
            color: "white"
            pointSize: 11
        }
        Rectangle {
            implicitWidth: 15 + 12
            implicitHeight: 15 + 6
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.22)
            Image {
                anchors.centerIn: parent
                width: 15
                height: 15
                sourceSize.width: Math.ceil(15 * Screen.devicePixelRatio)
                sourceSize.height: Math.ceil(15 * Screen.devicePixelRatio)
                source: "qrc:/icons/larkspindle-symbolic.svg"
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
        }
        SymbolIcon {
            name: "battery.75percent"
            color: "white"
            pointSize: 11
        }
    }
}
