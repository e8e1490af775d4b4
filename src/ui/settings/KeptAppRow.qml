import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// One kept app: icon, name, its volume slider with the whole percentage, and the button that
// stops keeping it.
RowLayout {
    id: row

    required property SceneEditorModel editor
    required property int index
    required property string appId
    required property string name
    required property real volume
    required property string percent

    objectName: "keptApp"
    spacing: 10

    Image {
        Layout.preferredWidth: 22
        Layout.preferredHeight: 22
        source: "image://appicon/" + row.appId
        sourceSize.width: 22 * Screen.devicePixelRatio
        sourceSize.height: 22 * Screen.devicePixelRatio
        fillMode: Image.PreserveAspectFit
        Accessible.ignored: true
    }
    Label {
        objectName: "keptName"
        Layout.preferredWidth: 120
        text: row.name
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
        color: Colors.text
    }
    Slider {
        objectName: "keptVolume"
        Layout.fillWidth: true
        from: 0
        to: 1
        value: row.volume
        palette.dark: Colors.accent
        palette.midlight: Colors.quaternaryFill
        Accessible.name: row.name + qsTr(" volume")
        onMoved: row.editor.setVolume(row.index, value)
    }
    Label {
        objectName: "keptPercent"
        Layout.preferredWidth: 40
        horizontalAlignment: Text.AlignRight
        text: row.percent
        color: Colors.secondary
    }
    ToolButton {
        objectName: "stopKeeping"
        flat: true
        padding: 2
        Accessible.name: qsTr("Stop keeping ") + row.name
        contentItem: SymbolIcon { name: "minus.circle.fill"; color: Colors.secondary }
        background: null
        onClicked: row.editor.removeKept(row.appId)
    }
}
