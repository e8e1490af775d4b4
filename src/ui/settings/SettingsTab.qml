import QtQuick
import QtQuick.Controls
import Larkspindle

// One tab of the Settings window: its icon over its title.
TabButton {
    id: tab

    property string pane
    property string symbol

    objectName: "tab-" + pane
    icon.source: Symbols.url(symbol, checked ? Colors.accent : Colors.secondary)
    icon.color: "transparent"
    icon.width: 20
    icon.height: 20
    display: AbstractButton.TextUnderIcon
    width: Math.max(implicitWidth, 64) + 12
    palette.buttonText: checked ? Colors.accent : Colors.secondary
    palette.brightText: checked ? Colors.accent : Colors.secondary
    palette.windowText: checked ? Colors.accent : Colors.secondary
    Accessible.name: text

    background: Rectangle {
        radius: 6
        color: tab.checked ? Colors.quaternaryFill : "transparent"
    }
}
