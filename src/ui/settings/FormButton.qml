import QtQuick
import QtQuick.Controls

// The push button at the end of a row in the Welcome and Settings windows: the style's own
// button with room on either side of its text, as a desktop dialog's buttons have.
Button {
    leftPadding: 12
    rightPadding: 12
    Accessible.name: text
}
