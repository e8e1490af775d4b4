import QtQuick
import QtQuick.Controls
import Larkspindle

// One of the popover's two tabs: its title, a badge with the number of muted sources when
// there are any, and a raised card behind it while selected. (Not named TabButton: that name
// would hide Qt Quick Controls' own from every view of the module.)
AbstractButton {
    id: control

    property int muted: 0
    property bool selected: false

    implicitHeight: 30
    implicitWidth: content.implicitWidth + 16
    hoverEnabled: true

    Accessible.role: Accessible.PageTab
    Accessible.name: text
    Accessible.selectable: true
    Accessible.selected: selected

    background: Item {
        Rectangle {
            // The card's shadow: black at 14 %, one point down.
            visible: control.selected
            anchors.fill: parent
            anchors.topMargin: 1
            anchors.bottomMargin: -1
            radius: 10
            color: Colors.shadow
        }
        Rectangle {
            visible: control.selected
            anchors.fill: parent
            radius: 10
            color: Colors.windowBackground
        }
    }

    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6

            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Colors.text
                Accessible.ignored: true
            }

            Rectangle {
                id: badge
                objectName: "badge"
                visible: control.muted >= 1
                anchors.verticalCenter: parent.verticalCenter
                height: 18
                width: badgeRow.implicitWidth + 12
                radius: height / 2
                color: Colors.accent
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("%1 muted").arg(control.muted)

                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 3
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "speaker.slash.fill"
                        color: Colors.onAccent
                        pointSize: 9
                    }
                    Label {
                        objectName: "badgeCount"
                        anchors.verticalCenter: parent.verticalCenter
                        text: control.muted
                        font.pixelSize: 11
                        font.bold: true
                        color: Colors.onAccent
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
