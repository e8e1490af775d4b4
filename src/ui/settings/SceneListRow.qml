import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// One scene in the list: its tile, its name and the subtitle ("On · Ctrl+Alt+1 · Automatic").
ItemDelegate {
    id: row

    required property string sceneId
    required property string name
    required property string subtitle
    required property string iconName
    required property color tileColor
    property bool selected: false

    objectName: "sceneRow"
    topPadding: 6
    bottomPadding: 6
    leftPadding: 10
    rightPadding: 10
    highlighted: selected
    Accessible.name: name
    Accessible.description: subtitle
    Accessible.selected: selected

    background: Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        radius: 5
        color: row.selected ? Colors.accent : "transparent"
    }

    contentItem: RowLayout {
        spacing: 10
        SceneTile {
            iconName: row.iconName
            color: row.tileColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Label {
                objectName: "sceneName"
                Layout.fillWidth: true
                text: row.name
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                color: row.selected ? Colors.onAccent : Colors.text
            }
            Label {
                objectName: "sceneSubtitle"
                Layout.fillWidth: true
                text: row.subtitle
                textFormat: Text.PlainText
                font.pixelSize: 11
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.selected ? Colors.onAccent : Colors.secondary
            }
        }
    }
}
