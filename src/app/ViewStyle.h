// The Qt Quick Controls style every window of the program is drawn in, and pictured in by the
// screenshot command: Fusion, which follows the desktop's palette, light or dark. Chosen here
// rather than left to Qt's per-platform default, so the pictures show what users see.
#pragma once

#include <QQuickStyle>
#include <QString>

namespace lk {

inline constexpr const char* viewStyle = "Fusion";

// Before the first QML engine loads a control.
inline void chooseViewStyle() {
    QQuickStyle::setStyle(QString::fromLatin1(viewStyle));
}

}  // namespace lk
