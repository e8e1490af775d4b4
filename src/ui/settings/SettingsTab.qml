import QtQuick
import QtQuick.Controls as Controls
import Larkspindle

// One tab of the Settings window: its icon over its title. (Qt's tab button: the popover has
// one of its own in this module.)
Controls.TabButton {
    id: tab

    property string pane
    property string symbol

    objectName: "tab-" + pane
    icon.source: Symbols.url(symbol, checked ? Colors.accent : Colors.secondary)
    icon.color: "transparent"
    icon.width: 20
    icon.height: 20
    display: Controls.AbstractButton.TextUnderIcon
    // A fixed width, so the bar knows its size before its list has laid out.
    implicitWidth: 76
    width: 76
    palette.buttonText: checked ? Colors.accent : Colors.secondary
    palette.brightText: checked ? Colors.accent : Colors.secondary
    palette.windowText: checked ? Colors.accent : Colors.secondary
    Accessible.name: text

    background: Rectangle {
        radius: 6
        color: tab.checked ? Colors.quaternaryFill : "transparent"
    }
}
