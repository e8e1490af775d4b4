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
    // The size the pane shown asks for.
    readonly property int paneWidth: Math.max(tabs.implicitWidth,
                                              panes.children[panes.currentIndex].implicitWidth)
    readonly property int paneHeight: tabs.implicitHeight + 13
                                      + panes.children[panes.currentIndex].implicitHeight
    // The height of the tallest pane, which its owner leaves room for below the window's top.
    readonly property int tallestHeight: {
        let tallest = 0
        for (let i = 0; i < panes.children.length; ++i)
            tallest = Math.max(tallest, panes.children[i].implicitHeight)
        return tabs.implicitHeight + 13 + tallest
    }
    minimumWidth: paneWidth
    maximumWidth: paneWidth
    minimumHeight: paneHeight
    maximumHeight: paneHeight
    color: Colors.windowBackground

    // The General pane checks for updates each time it comes into view.
    function paneAppeared() {
        if (model.pane === "general")
            model.general.appeared()
    }
    Component.onCompleted: {
        width = paneWidth
        height = paneHeight
        paneAppeared()
    }
    // A pane of another size is taken about the window's centre line and below its top, so
    // the centred tabs stay under the pointer that clicked one; the window stays on its
    // screen, which moves it only when the pane would not fit where it is.
    function takePaneSize() {
        if (!visible) {
            width = paneWidth
            height = paneHeight
            return
        }
        let left = x + Math.floor(width / 2) - Math.floor(paneWidth / 2)
        let top = y
        if (screen && screen.width >= paneWidth)
            left = Math.max(screen.virtualX,
                            Math.min(left, screen.virtualX + screen.width - paneWidth))
        if (screen && screen.height >= paneHeight)
            top = Math.max(screen.virtualY,
                           Math.min(top, screen.virtualY + screen.height - paneHeight))
        setGeometry(left, top, paneWidth, paneHeight)
    }
    onPaneWidthChanged: takePaneSize()
    onPaneHeightChanged: takePaneSize()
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
