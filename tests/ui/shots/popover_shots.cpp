// The popover's states for the screenshot command.
#include "Shots.h"

namespace lk {

namespace {

QQuickWindow* popover(ViewRig& rig) {
    return rig.load(QStringLiteral("popover/PopoverWindow.qml"),
                    {{QStringLiteral("beside"), true}});
}

void fourApps(ViewRig& rig) {
    rig.addApp(QStringLiteral("com.spotify.client"), QStringLiteral("Spotify"), 701, true);
    rig.addApp(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"), 702, true);
    rig.addApp(QStringLiteral("us.zoom.xos"), QStringLiteral("zoom.us"), 703, false);
    rig.addApp(QStringLiteral("org.videolan.vlc"), QStringLiteral("VLC media player"), 704, false);
    rig.store().apply(Setting{true, 1.0}, QStringLiteral("org.mozilla.firefox"));
    rig.store().apply(Setting{false, 0.4}, QStringLiteral("org.videolan.vlc"));
    rig.refresh();
}

}  // namespace

static const Shots::Add popoverShots{
    {QStringLiteral("popover-apps"),
     {},
     [](ViewRig& rig) {
         fourApps(rig);
         return popover(rig);
     }},
};

}  // namespace lk
