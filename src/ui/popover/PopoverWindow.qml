import Larkspindle
import QtQuick
import QtQuick.Window

// The window that holds the popover: frameless beside the tray icon, or an ordinary window
// where the desktop has no tray. Its owner places, shows and hides it.
Window {
    id: window

    required property AudioStore store
    required property SceneController scenes
    // False where there is no tray: then it is an ordinary, decorated window.
    property bool beside: true

    signal settingsRequested
    signal quitRequested

    objectName: "popoverWindow"
    title: qsTr("Larkspindle", "window title")
    flags: beside ? (Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint) : Qt.Window
    width: view.implicitWidth
    height: view.implicitHeight
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: Colors.windowBackground

    PopoverView {
        id: view
        anchors.fill: parent
        store: window.store
        scenes: window.scenes
        onSettingsRequested: window.settingsRequested()
        onQuitRequested: window.quitRequested()
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: window.close()
    }

    // A hairline edge, as a frameless panel has no frame of its own.
    Rectangle {
        visible: window.beside
        anchors.fill: parent
        color: "transparent"
        border.color: Colors.separator
        border.width: 1
    }
}
