import QtQuick
import QtQuick.Window
import Larkspindle

// The Welcome window: 500 wide, as tall as its content, neither resizable nor minimisable;
// Return presses the bottom button. Its owner keeps it and shows it again.
Window {
    id: window

    required property WelcomeModel model

    objectName: "welcomeWindow"
    title: qsTr("Welcome to Larkspindle")
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: 500
    height: view.implicitHeight
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: Colors.windowBackground

    WelcomeView {
        id: view
        anchors.fill: parent
        model: window.model
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: window.model.finish()
    }
}
