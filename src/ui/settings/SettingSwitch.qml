import QtQuick
import QtQuick.Controls
import Larkspindle

// The on/off switch of the Welcome and Settings windows, drawn in the palette's colours so
// its track reads on light and dark cards alike.
Switch {
    id: control

    padding: 0
    implicitWidth: 38
    implicitHeight: 22

    indicator: Rectangle {
        implicitWidth: 38
        implicitHeight: 22
        radius: height / 2
        opacity: control.enabled ? 1 : 0.45
        color: control.checked ? Colors.accent
                               : Qt.rgba(Colors.text.r, Colors.text.g, Colors.text.b, 0.18)
        border.width: control.visualFocus ? 2 : 0
        border.color: Qt.lighter(Colors.accent, 1.4)

        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            radius: 9
            color: "white"
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.12)
            Behavior on x {
                NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
            }
        }
    }
    contentItem: Item {}
}
