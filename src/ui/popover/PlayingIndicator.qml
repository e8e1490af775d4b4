import QtQuick
import Larkspindle

// The small green waveform beside a playing source's name. Its bars light up one after the
// other, and only while it is shown in a visible window: a closed popover animates nothing.
Item {
    id: root

    readonly property bool animating: pulse.running

    implicitWidth: 12
    implicitHeight: 12
    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("Playing")

    property real phase: 0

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
                opacity: {
                    const lit = Math.floor(root.phase * 4) % 4;
                    return lit === index ? 1.0 : 0.4;
                }
            }
        }
    }

    NumberAnimation on phase {
        id: pulse
        from: 0
        to: 1
        duration: 1200
        loops: Animation.Infinite
        running: root.visible && root.Window.window !== null && root.Window.window.visible
    }
}
