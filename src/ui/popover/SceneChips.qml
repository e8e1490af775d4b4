import QtQuick
import QtQuick.Controls
import Larkspindle

// The row of scene buttons: one equal-width capsule per scene shown in the popover; a press
// turns the scene on, or off when it is the one in force.
Item {
    id: root

    required property SceneChipModel chips

    implicitHeight: 30
    implicitWidth: 336

    Row {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 2
        anchors.rightMargin: 2
        spacing: 6

        Repeater {
            model: root.chips

            AbstractButton {
                id: chip
                objectName: "sceneChip"

                required property string id
                required property string name
                required property string symbol
                required property string toolTip
                required property bool active

                // 0 when off, 1 when in force; follows `active` along a spring of response
                // 0.2 s and damping fraction 0.85.
                property real lit: active ? 1 : 0
                property real litFrom: lit
                property real litTo: lit
                property real springTime: 1

                function spring(t) {
                    const omega = 2 * Math.PI / 0.2;
                    const zeta = 0.85;
                    const omegaD = omega * Math.sqrt(1 - zeta * zeta);
                    return 1 - Math.exp(-zeta * omega * t) *
                            (Math.cos(omegaD * t) + zeta / Math.sqrt(1 - zeta * zeta) * Math.sin(omegaD * t));
                }
                readonly property real shown: litFrom + (litTo - litFrom) * spring(springTime * 0.4)
                onActiveChanged: {
                    litFrom = shown;
                    litTo = active ? 1 : 0;
                    springTime = 0;
                    settle.restart();
                }
                NumberAnimation {
                    id: settle
                    target: chip
                    property: "springTime"
                    from: 0
                    to: 1
                    duration: 400
                }

                width: (row.width - row.spacing * (root.chips.count - 1)) / Math.max(1, root.chips.count)
                height: 30
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: toolTip
                ToolTip.delay: 600
                Accessible.role: Accessible.Button
                Accessible.name: name
                Accessible.description: active ? qsTr("Turns the scene off") : qsTr("Turns the scene on")
                Accessible.selectable: true
                Accessible.selected: active
                onClicked: root.chips.toggle(id)

                background: Rectangle {
                    radius: height / 2
                    color: Qt.rgba(
                        Colors.quaternaryFill.r + (Colors.accent.r - Colors.quaternaryFill.r) * chip.shown,
                        Colors.quaternaryFill.g + (Colors.accent.g - Colors.quaternaryFill.g) * chip.shown,
                        Colors.quaternaryFill.b + (Colors.accent.b - Colors.quaternaryFill.b) * chip.shown,
                        Colors.quaternaryFill.a + (Colors.accent.a - Colors.quaternaryFill.a) * chip.shown)
                }
                contentItem: Item {
                    Row {
                        id: label
                        anchors.centerIn: parent
                        spacing: 5
                        readonly property color ink: chip.active ? Colors.onAccent : Colors.text
                        SymbolIcon {
                            id: picture
                            anchors.verticalCenter: parent.verticalCenter
                            name: chip.symbol
                            color: label.ink
                            pointSize: 11
                        }
                        Label {
                            objectName: "sceneChipName"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, chip.width - 16 - picture.width - label.spacing)
                            text: chip.name
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: label.ink
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
    }
}
