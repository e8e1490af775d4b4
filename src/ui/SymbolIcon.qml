import QtQuick
import Larkspindle

// A symbol at a point size in one colour; decorative unless it is given an accessible name.
Image {
    id: icon

    property string name
    property color color: Colors.text
    property real pointSize: 13

    width: Math.round(pointSize * 1.2)
    height: width
    sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
    sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
    source: name.length > 0 ? Symbols.url(name, color) : ""
    fillMode: Image.PreserveAspectFit
    // The provider keeps its own pictures; Qt's cache would outlive the engine.
    cache: false
    smooth: true
    Accessible.ignored: true
}
