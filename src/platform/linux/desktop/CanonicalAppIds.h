// The one table from Linux desktop ids (flatpak, snap and distro spellings, without
// ".desktop") to the identifiers the core names: built-in scenes, call detection, known names
// and OBS detection key on these. Every other app keeps its desktop id.
#pragma once

#include <QString>

namespace lk {

class CanonicalAppIds {
public:
    // The identifier the core uses for a desktop id; the desktop id itself when it has none.
    static QString canonical(const QString& desktopId);
    // Our own entry's desktop id and the identifier it stands for.
    static QString ownDesktopId();
};

}  // namespace lk
