import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// The About pane: icon, name, version, what the program does, the links the build names and
// its notice.
Item {
    id: root

    required property AboutPaneModel model

    implicitWidth: 520
    implicitHeight: column.implicitHeight + 64

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 32
        spacing: 10

        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 96
            Layout.preferredHeight: 96
            sourceSize.width: Math.ceil(96 * Screen.devicePixelRatio)
            sourceSize.height: Math.ceil(96 * Screen.devicePixelRatio)
            source: "qrc:/icons/larkspindle.svg"
            fillMode: Image.PreserveAspectFit
            smooth: true
            Accessible.ignored: true
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Larkspindle", "app name")
            font.pixelSize: 17
            font.bold: true
            color: Colors.text
        }
        Label {
            objectName: "versionLine"
            Layout.alignment: Qt.AlignHCenter
            text: root.model.versionLine
            font.pixelSize: 13
            color: Colors.secondary
        }
        Label {
            objectName: "aboutSentence"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            Layout.maximumWidth: 320
            Layout.fillWidth: true
            text: root.model.sentence
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 13
            color: Colors.text
        }
        Row {
            objectName: "linkRow"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            visible: root.model.links.length > 0
            spacing: 16
            Repeater {
                model: root.model.links
                Label {
                    required property var modelData
                    objectName: "link"
                    text: modelData.label
                    font.pixelSize: 13
                    font.underline: linkArea.containsMouse
                    color: Colors.accent
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    Accessible.onPressAction: root.model.open(modelData.url)
                    MouseArea {
                        id: linkArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.model.open(parent.modelData.url)
                    }
                }
            }
        }
        Label {
            objectName: "notice"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            Layout.maximumWidth: 456
            visible: root.model.notice.length > 0
            text: root.model.notice
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 10
            color: Colors.tertiary
        }
    }
}
