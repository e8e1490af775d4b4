import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// Days, start and end of a scene's weekly schedule, and the one message line.
ColumnLayout {
    id: root

    property ScheduleEditorModel schedule

    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        Label { Layout.fillWidth: true; text: qsTr("Days"); color: Colors.text }
        Row {
            spacing: 4
            Repeater {
                model: root.schedule ? root.schedule.days : []
                AbstractButton {
                    required property var modelData
                    required property int index
                    objectName: "day_" + index
                    width: 28
                    height: 28
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: modelData.accessibleName
                    Accessible.checkable: true
                    Accessible.checked: modelData.selected
                    Accessible.selected: modelData.selected
                    background: Rectangle {
                        radius: 14
                        color: parent.modelData.selected ? Colors.accent : Colors.quaternaryFill
                    }
                    contentItem: Label {
                        text: parent.modelData.label
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.weight: Font.DemiBold
                        color: parent.modelData.selected ? "white" : Colors.text
                    }
                    onClicked: root.schedule.toggleDay(modelData.day)
                }
            }
        }
    }

    TimeRow {
        objectName: "startsRow"
        Layout.fillWidth: true
        title: qsTr("Starts")
        hour: root.schedule ? root.schedule.startHour : 0
        minute: root.schedule ? root.schedule.startMinute : 0
        onChosen: (h, m) => root.schedule.setStart(h, m)
    }
    TimeRow {
        objectName: "endsRow"
        Layout.fillWidth: true
        title: qsTr("Ends")
        hour: root.schedule ? root.schedule.endHour : 0
        minute: root.schedule ? root.schedule.endMinute : 0
        onChosen: (h, m) => root.schedule.setEnd(h, m)
    }

    Label {
        objectName: "scheduleMessage"
        visible: text.length > 0
        text: root.schedule ? root.schedule.message : ""
        color: root.schedule && root.schedule.messageIsWarning ? Colors.orange : Colors.secondary
    }
}
