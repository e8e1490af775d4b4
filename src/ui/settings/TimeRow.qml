import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// A labelled time picker of hours and minutes.
RowLayout {
    id: root

    property string title
    property int hour
    property int minute
    signal chosen(int hour, int minute)

    Label { Layout.fillWidth: true; text: root.title; color: Colors.text }
    SpinBox {
        objectName: "hours"
        from: 0
        to: 23
        value: root.hour
        editable: true
        textFromValue: (v, locale) => String(v).padStart(2, "0")
        Accessible.name: root.title + qsTr(" hour")
        onValueModified: root.chosen(value, root.minute)
    }
    Label { text: ":"; color: Colors.text }
    SpinBox {
        objectName: "minutes"
        from: 0
        to: 59
        value: root.minute
        editable: true
        textFromValue: (v, locale) => String(v).padStart(2, "0")
        Accessible.name: root.title + qsTr(" minute")
        onValueModified: root.chosen(root.hour, value)
    }
}
