import QtQuick
import QtQuick.Controls
import Larkspindle

// The window's large, filled, accent-coloured capsule button.
Button {
    id: button

    padding: 0
    implicitWidth: Math.max(88, label.implicitWidth + 36)
    implicitHeight: 30
    Accessible.name: text

    contentItem: Text {
        id: label
        text: button.text
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Colors.onAccent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: height / 2
        color: button.down ? Qt.darker(Colors.accent, 1.15) : Colors.accent
        border.width: button.visualFocus ? 2 : 0
        border.color: Qt.lighter(Colors.accent, 1.4)
    }
}
