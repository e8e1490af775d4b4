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
    width: implicitWidth + 24
    Accessible.name: text
}
