import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// Records a scene's shortcut from a real key press; the remove button clears it.
RowLayout {
    id: root

    property ShortcutRecorderModel recorder

    spacing: 6
    onRecorderChanged: if (recorder) recorder.window = Window.window
    Window.onWindowChanged: if (recorder) recorder.window = Window.window

    Button {
        objectName: "recordButton"
        implicitWidth: Math.max(110, implicitContentWidth + leftPadding + rightPadding)
        text: root.recorder ? root.recorder.label : ""
        highlighted: root.recorder !== null && root.recorder.recording
        Accessible.name: text
        onClicked: root.recorder.press()
    }
    ToolButton {
        objectName: "removeShortcut"
        visible: root.recorder !== null && root.recorder.canRemove
        flat: true
        padding: 2
        Accessible.name: qsTr("Remove shortcut")
        contentItem: SymbolIcon { name: "xmark.circle.fill"; color: Colors.secondary }
        background: null
        onClicked: root.recorder.remove()
    }
}
