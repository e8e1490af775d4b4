import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Larkspindle

// The Settings window: the tabs General, Scenes and About over their panes. It reopens on the
// pane last used, keeps its title whatever the pane, and takes the size of the pane shown.
// Its owner destroys it when it closes.
Window {
    id: window

    required property SettingsModel model
    required property AudioStore store
    required property SceneController scenes
    // The Scenes pane's model; without one the tab stays empty.
    property ScenesPaneModel scenesPane: null

    objectName: "settingsWindow"
    title: model.title
    flags: Qt.Window | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    // The width the pane shown asks for.
    readonly property int paneWidth: Math.max(tabs.implicitWidth,
                                              panes.children[panes.currentIndex].implicitWidth)
    height: tabs.implicitHeight + 13 + panes.children[panes.currentIndex].implicitHeight
    minimumWidth: paneWidth
    maximumWidth: paneWidth
    minimumHeight: height
    maximumHeight: height
    color: Colors.windowBackground

    // The General pane checks for updates each time it comes into view.
    function paneAppeared() {
        if (model.pane === "general")
            model.general.appeared()
    }
    Component.onCompleted: {
        width = paneWidth
        paneAppeared()
    }
    // A pane of another width is taken about the window's centre, so the centred tabs stay
    // under the pointer that clicked one; the window stays across its screen.
    onPaneWidthChanged: {
        let left = x + Math.floor(width / 2) - Math.floor(paneWidth / 2)
        if (screen && screen.width >= paneWidth)
            left = Math.max(screen.virtualX,
                            Math.min(left, screen.virtualX + screen.width - paneWidth))
        if (visible)
            setGeometry(left, y, paneWidth, height)
        else
            width = paneWidth
    }
    Connections {
        target: window.model
        function onPaneChanged() {
            window.paneAppeared()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: tabs
            objectName: "settingsTabs"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 3 * 76 + 2 * spacing
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            spacing: 4
            currentIndex: window.model.paneIndex
            background: Item {}
            onCurrentIndexChanged: window.model.paneIndex = currentIndex

            SettingsTab {
                pane: "general"
                text: qsTr("General")
                symbol: "gearshape"
            }
            SettingsTab {
                pane: "scenes"
                text: qsTr("Scenes")
                symbol: "slider.horizontal.3"
            }
            SettingsTab {
                pane: "about"
                text: qsTr("About")
                symbol: "info.circle"
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Colors.separator
        }

        StackLayout {
            id: panes
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: window.model.paneIndex

            GeneralPane {
                objectName: "generalPane"
                model: window.model.general
            }
            Item {
                objectName: "scenesPane"
                implicitWidth: 780
                implicitHeight: 600
                Loader {
                    anchors.fill: parent
                    active: window.scenesPane !== null
                    sourceComponent: ScenesPane {
                        pane: window.scenesPane
                        store: window.store
                        scenes: window.scenes
                    }
                }
            }
            AboutPane {
                objectName: "aboutPane"
                model: window.model.about
            }
        }
    }
}
