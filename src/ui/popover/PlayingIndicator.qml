import QtQuick
import Larkspindle

// The small green waveform beside a playing source's name. Its bars light up one after the
// other, and only while it is shown in a visible window: a closed popover animates nothing.
// It steps a few times a second rather than animating smoothly, so an open popover draws a
// few frames a second instead of one per display refresh.
Item {
    id: root

    readonly property bool animating: pulse.running

    implicitWidth: 12
    implicitHeight: 12
    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("Playing")

    // The bar at full strength.
    property int lit: 0

    Row {
        anchors.centerIn: parent
        spacing: 1.5
        Repeater {
            model: [0.45, 0.8, 1.0, 0.6]
            Rectangle {
                required property real modelData
                required property int index
                anchors.verticalCenter: parent.verticalCenter
                width: 1.75
                height: Math.max(3, root.height * modelData)
                radius: width / 2
                color: Colors.green
                // Iterative: one bar at a time is at full strength, the others dimmed.
                opacity: root.lit === index ? 1.0 : 0.4
            }
        }
    }

    Timer {
        id: pulse
        interval: 300
        repeat: true
        running: root.visible && root.Window.visibility !== Window.Hidden
        onTriggered: root.lit = (root.lit + 1) % 4
    }
}
