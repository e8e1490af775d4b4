import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// How a scene follows Do Not Disturb, and the two addresses any other automation can open.
Popup {
    id: root

    property FocusHelpModel help
    signal done

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 20
    width: 460
    closePolicy: Popup.CloseOnEscape
    onClosed: if (help) root.done()

    contentItem: ColumnLayout {
        spacing: 14
        // Done is the default button: Return presses it wherever the focus is in the sheet.
        Keys.onReturnPressed: doneButton.clicked()
        Keys.onEnterPressed: doneButton.clicked()

        Label {
            objectName: "focusTitle"
            Layout.fillWidth: true
            text: root.help ? root.help.title : ""
            // The scene's name is the user's text, never markup.
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
            color: Colors.text
        }
        Label {
            objectName: "focusIntro"
            Layout.fillWidth: true
            text: qsTr("This scene turns on when your desktop’s Do Not Disturb turns on, and off when it turns off. Any other automation can open these two addresses, for example a keyboard shortcut that runs xdg-open with one:")
            wrapMode: Text.WordWrap
            color: Colors.text
        }
        FocusStep {
            objectName: "onStep"
            Layout.fillWidth: true
            title: qsTr("To turn it on")
            address: root.help ? root.help.onAddress : ""
            onCopy: root.help.copy(address)
        }
        FocusStep {
            objectName: "offStep"
            Layout.fillWidth: true
            title: qsTr("To turn it off")
            address: root.help ? root.help.offAddress : ""
            onCopy: root.help.copy(address)
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("Opened with xdg-open, an address takes effect at once, without asking.")
            font.pixelSize: 12
            color: Colors.secondary
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "openShortcutSettings"
                visible: root.help !== null && root.help.canOpenShortcutSettings
                text: qsTr("Open Keyboard Shortcuts")
                Accessible.name: text
                onClicked: root.help.openShortcutSettings()
            }
            Item { Layout.fillWidth: true }
            Button {
                id: doneButton
                objectName: "focusDone"
                text: qsTr("Done")
                highlighted: true
                focus: true
                Accessible.name: text
                onClicked: root.close()
            }
        }
    }
}
