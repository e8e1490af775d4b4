import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspindle

// The popover's content: header, scene buttons, tabs, search, caption, the list of sources,
// the permission note and the footer.
Item {
    id: root

    required property AudioStore store
    required property SceneController scenes

    signal settingsRequested
    signal quitRequested

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 24

    PopoverActions {
        id: actions
        store: root.store
        scenes: root.scenes
    }

    SourceListModel {
        id: sources
        objectName: "sources"
        store: root.store
        tab: appsTab.selected ? SourceListModel.Apps : SourceListModel.System
        query: search.text
    }

    SceneChipModel {
        id: chipModel
        scenes: root.scenes
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        // Header
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.topMargin: 4
            Label {
                text: qsTr("Larkspindle", "app name")
                font.pixelSize: 15
                font.bold: true
                color: Colors.text
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                id: unmuteAll
                objectName: "unmuteAll"
                text: qsTr("Unmute all")
                enabled: root.store.canUnmuteAll
                // Disabled, label and capsule fade together, on light and dark alike.
                opacity: enabled ? 1 : 0.4
                font.pixelSize: 11
                font.weight: Font.DemiBold
                topPadding: 3
                bottomPadding: 3
                leftPadding: 10
                rightPadding: 10
                Accessible.name: text
                onClicked: actions.unmuteAll()
                contentItem: Label {
                    text: unmuteAll.text
                    font: unmuteAll.font
                    color: Colors.onAccent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 22
                    radius: height / 2
                    color: unmuteAll.down ? Qt.darker(Colors.accent, 1.15) : Colors.accent
                }
            }
        }

        SceneChips {
            objectName: "sceneChips"
            Layout.fillWidth: true
            visible: chipModel.count > 0
            chips: chipModel
        }

        // Tabs
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 34
            radius: 12
            color: Colors.quaternaryFill
            Row {
                id: tabs
                anchors.fill: parent
                anchors.margins: 2
                spacing: 2
                PopoverTab {
                    id: appsTab
                    objectName: "appsTab"
                    width: (tabs.width - tabs.spacing) / 2
                    text: qsTr("Apps")
                    muted: root.store.mutedAppCount
                    selected: true
                    onClicked: {
                        appsTab.selected = true;
                        systemTab.selected = false;
                    }
                }
                PopoverTab {
                    id: systemTab
                    objectName: "systemTab"
                    width: (tabs.width - tabs.spacing) / 2
                    text: qsTr("System")
                    muted: root.store.mutedSystemCount
                    selected: false
                    onClicked: {
                        systemTab.selected = true;
                        appsTab.selected = false;
                    }
                }
            }
        }

        SearchField {
            id: search
            objectName: "search"
            Layout.fillWidth: true
        }

        Label {
            objectName: "caption"
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            text: sources.caption
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: Colors.secondary
            elide: Text.ElideRight
        }

        // The list, its last 14 % fading out into the window.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 340

            ListView {
                id: list
                objectName: "sourceList"
                anchors.fill: parent
                clip: true
                spacing: 2
                topMargin: 6
                bottomMargin: 6
                boundsBehavior: Flickable.StopAtBounds
                model: sources
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }
                delegate: SourceRow {
                    required property var model
                    objectName: "sourceRow"
                    width: ListView.view.width
                    store: root.store
                    sourceId: model.id
                    name: model.name
                    playing: model.isPlaying
                    muted: model.isMuted
                    sourceVolume: model.volume
                    icon: model.icon
                    unchangeable: model.isUnchangeable
                }
            }

            Label {
                objectName: "emptyText"
                visible: sources.count === 0
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.topMargin: 6 + 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: sources.emptyText
                font.pixelSize: 12
                color: Colors.secondary
                textFormat: Text.PlainText
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: parent.height * 0.14
                gradient: Gradient {
                    GradientStop {
                        position: 0
                        color: Qt.rgba(Colors.windowBackground.r, Colors.windowBackground.g, Colors.windowBackground.b, 0)
                    }
                    GradientStop {
                        position: 1
                        color: Colors.windowBackground
                    }
                }
            }
        }

        PermissionNote {
            objectName: "permissionNote"
            Layout.fillWidth: true
            visible: root.store.problem.length > 0
            store: root.store
            text: root.store.problem
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            implicitHeight: 1
            color: Colors.separator
        }

        // Footer
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            Layout.bottomMargin: 2
            Item {
                Layout.fillWidth: true
            }
            AbstractButton {
                id: settingsButton
                objectName: "settingsButton"
                implicitWidth: 28
                implicitHeight: 24
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Settings")
                ToolTip.delay: 600
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Settings")
                onClicked: {
                    if (root.Window.window)
                        root.Window.window.requestActivate();
                    root.settingsRequested();
                }
                contentItem: Item {
                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "gearshape"
                        color: Colors.secondary
                        pointSize: 13
                    }
                }
            }
            AbstractButton {
                id: quitButton
                objectName: "quitButton"
                implicitHeight: 24
                implicitWidth: quitLabel.implicitWidth + 12
                text: qsTr("Quit")
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: root.quitRequested()
                contentItem: Label {
                    id: quitLabel
                    text: quitButton.text
                    font.pixelSize: 13
                    color: Colors.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
