import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// One source of the list: icon, name, playing indicator, volume as a percentage or "Muted",
// the volume slider and the mute button.
Item {
    id: row

    required property AudioStore store
    property string sourceId
    property string name
    property bool playing: false
    property bool muted: false
    property real sourceVolume: 1
    property url icon
    // The store cannot change this source's sound: its streams are pinned to a device.
    property bool unchangeable: false

    implicitHeight: 62
    implicitWidth: 336

    SourceRowState {
        id: state
        store: row.store
        sourceId: row.sourceId
        sourceVolume: row.sourceVolume
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 6
        spacing: 12

        Image {
            objectName: "rowIcon"
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            Layout.alignment: Qt.AlignVCenter
            source: row.icon
            sourceSize.width: 32 * Screen.devicePixelRatio
            sourceSize.height: 32 * Screen.devicePixelRatio
            fillMode: Image.PreserveAspectFit
            opacity: row.muted ? 0.55 : 1.0
            Accessible.ignored: true
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 4

            // Title line: the name takes what the indicator and the state text leave.
            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(nameLabel.implicitHeight, stateLabel.implicitHeight)

                Label {
                    id: nameLabel
                    objectName: "rowName"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, Math.min(implicitWidth, parent.width - stateLabel.implicitWidth - 5
                                                - (indicator.visible ? indicator.implicitWidth + 5 : 0)))
                    text: row.name
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: row.muted ? Colors.secondary : Colors.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    textFormat: Text.PlainText
                    Accessible.ignored: true
                }

                PlayingIndicator {
                    id: indicator
                    objectName: "playingIndicator"
                    visible: row.playing && !row.muted
                    anchors.left: nameLabel.right
                    anchors.leftMargin: 5
                    anchors.verticalCenter: parent.verticalCenter
                }

                Label {
                    id: stateLabel
                    objectName: "rowState"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.unchangeable ? qsTr("Can’t change")
                                           : row.muted ? qsTr("Muted") : state.percentText
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: row.unchangeable ? Colors.orange : Colors.secondary
                    Accessible.description: row.unchangeable ? stateTip.text : ""

                    HoverHandler {
                        id: stateHover
                    }
                    ToolTip {
                        id: stateTip
                        visible: row.unchangeable && stateHover.hovered
                        delay: 400
                        text: qsTr("This app sends its sound straight to one device, so its mute and volume can’t take effect.")
                    }
                }
            }

            Slider {
                id: slider
                objectName: "volumeSlider"
                Layout.fillWidth: true
                implicitHeight: 16
                padding: 0
                from: 0
                to: 1
                stepSize: 0
                value: state.volume
                opacity: row.muted ? 0.5 : 1.0
                Accessible.name: qsTr("%1 volume").arg(row.name)
                onMoved: state.volume = value
                onPressedChanged: {
                    if (!pressed)
                        state.endDrag()
                }

                background: Rectangle {
                    x: slider.leftPadding
                    y: slider.topPadding + (slider.availableHeight - height) / 2
                    width: slider.availableWidth
                    height: 4
                    radius: 2
                    color: Colors.quaternaryFill
                    Rectangle {
                        width: slider.visualPosition * parent.width
                        height: parent.height
                        radius: 2
                        color: row.muted ? Colors.tertiary : Colors.accent
                    }
                }
                handle: Rectangle {
                    x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                    y: slider.topPadding + (slider.availableHeight - height) / 2
                    width: 14
                    height: 14
                    radius: 7
                    color: Colors.dark ? "#d8d8dc" : "#ffffff"
                    border.color: Colors.separator
                    border.width: 1
                }
            }
        }

        AbstractButton {
            id: muteButton
            objectName: "muteButton"
            Layout.preferredWidth: 44
            Layout.preferredHeight: 32
            Layout.alignment: Qt.AlignVCenter
            Accessible.role: Accessible.Button
            Accessible.name: row.muted ? qsTr("Unmute %1").arg(row.name) : qsTr("Mute %1").arg(row.name)
            onClicked: state.toggleMute()

            background: Rectangle {
                radius: height / 2
                color: Colors.quaternaryFill
            }
            contentItem: Item {
                SymbolIcon {
                    id: speaker
                    anchors.centerIn: parent
                    name: row.muted ? "speaker.slash.fill" : "speaker.wave.2.fill"
                    color: row.muted ? Colors.secondary : Colors.accent
                    pointSize: 13
                    // The new picture grows into place when the mute flips.
                    onNameChanged: swap.restart()
                    NumberAnimation on scale {
                        id: swap
                        running: false
                        from: 0.6
                        to: 1
                        duration: 160
                        easing.type: Easing.OutBack
                    }
                }
            }
        }
    }
}
