// The popover's states for the screenshot command.

#include "Shots.h"
#include "StandInIcon.h"

namespace lk {

namespace {

// Every popover state loads its window through here with `beside` set. The result is null when the
// load fails, and main() then reports the state as failed.
QQuickWindow* popover(ViewRig& rig) {
    return rig.load(QStringLiteral("popover/PopoverWindow.qml"),
                    {{QStringLiteral("beside"), true}});
}

// Four apps: Firefox muted (and playing), Spotify playing, VLC at 40 %, Zoom quiet.
void fourApps(ViewRig& rig) {
    rig.addApp("com.spotify.client", "Spotify", 701, true,
               standInIcon(QColor(0x1d, 0xb9, 0x54), "S"));
    rig.addApp("org.mozilla.firefox", "Firefox", 702, true,
               standInIcon(QColor(0xff, 0x71, 0x39), "F"));
    rig.addApp("us.zoom.xos", "zoom.us", 703, false, standInIcon(QColor(0x2d, 0x8c, 0xff), "Z"));
    rig.addApp("org.videolan.vlc", "VLC media player", 704, false,
               standInIcon(QColor(0xf2, 0x8c, 0x00), "V"));
    // Muting and volume are separate parts of a setting: Firefox is muted at volume 1.0, VLC is
    // unmuted at 0.4.
    rig.store().apply(Setting{true, 1.0}, "org.mozilla.firefox");
    rig.store().apply(Setting{false, 0.4}, "org.videolan.vlc");
    // Callers load the window after this, so the popover opens with the four apps and their
    // settings already in the store.
    rig.refresh();
}

// Does not refresh by itself: the caller applies its settings first and then calls refresh() once.
void systemSounds(ViewRig& rig) {
    rig.addSystemProcess(801, "gnome-shell", true);
    rig.addSystemProcess(802, "speech-dispatcher", false);
    rig.addSystemProcess(803, "pipewire-helper", false);
    rig.addSystemProcess(804, "dunst", true);
}

// The click comes before the typing because type() names no target, so the search field has to
// hold the focus first. A window that did not load is passed on as null.
QQuickWindow* withQuery(ViewRig& rig, const QString& query) {
    QQuickWindow* window = popover(rig);
    if (window) {
        rig.click(rig.find("searchField"));
        rig.type(query);
    }
    return window;
}

}  // namespace

static const Shots::Add popoverShots{
    {"popover-apps",
     {},
     [](ViewRig& rig) {
         fourApps(rig);
         return popover(rig);
     }},
    {"popover-system",
     {},
     [](ViewRig& rig) {
         fourApps(rig);
         systemSounds(rig);
         // The id names a group of sounds, not a process: in tst_popoverview.cpp a lone dunst
         // process already produces the row with this id.
         rig.store().apply(Setting{true, 1.0}, "system:Notifications");
         rig.refresh();
         QQuickWindow* window = popover(rig);
         rig.click(rig.find("systemTab"));
         return window;
     }},
    {"popover-no-match",
     {},
     [](ViewRig& rig) {
         fourApps(rig);
         // None of the four app names contains this word, so the list is empty and the text for no
         // match shows.
         return withQuery(rig, "Audacity");
     }},
    {"popover-search",
     {},
     [](ViewRig& rig) {
         fourApps(rig);
         // Of the four names only Firefox contains these letters. The search ignores case, as
         // tst_popoverview.cpp checks.
         return withQuery(rig, "fire");
     }},
    {"popover-scene",
     {},
     [](ViewRig& rig) {
         fourApps(rig);
         rig.scenes().toggle("focus");
         rig.refresh();
         return popover(rig);
     }},
    {"popover-permission", [](SceneFixture& system) { system.privacy().setPreflightResult(2); },
     [](ViewRig& rig) {
         // The pending permission alone does not bring up the note. It also takes a muted app, and
         // fourApps() mutes Firefox.
         fourApps(rig);
         return popover(rig);
     }},
    {"popover-empty", {}, [](ViewRig& rig) { return popover(rig); }},
    {"popover-bad-names",
     {},
     [](ViewRig& rig) {
         rig.addApp("org.example.long", QString(1000, u'W'), 901, true);
         rig.addApp("org.example.hebrew", QString::fromUtf8("נגן מוזיקה"), 902, true);
         rig.addApp("org.example.arabic", QString::fromUtf8("مشغل الموسيقى والفيديو"), 903, false);
         rig.addApp("org.example.emoji", QString::fromUtf8("🎧 Party 🎉🔊 Mixer"), 904, true);
         rig.store().apply(Setting{true, 1.0}, "org.example.hebrew");
         rig.refresh();
         return popover(rig);
     }},
    {"popover-200-apps",
     {},
     [](ViewRig& rig) {
         // The catalog is filled before anything launches, so each app is already installed when
         // it starts running.
         for (int i = 0; i < 200; ++i) {
             rig.system().catalog().addEntry("/Applications", QString("app%1.app").arg(i),
                                             QString("org.example.app%1").arg(i));
         }
         // Process ids run from 2000 to 2199 and tie each running app to its audio process. Every
         // third one plays, from i = 0 to i = 198, which makes 67 of 200.
         for (int i = 0; i < 200; ++i) {
             const QString id = QString("org.example.app%1").arg(i);
             rig.system().workspace().launch(
                 RunningApp{2000 + i, id, QString("/Applications/app%1.app").arg(i)});
             rig.system().audio().addProcess(2000 + i, id, i % 3 == 0);
         }
         // One notification after the loop covers all 200 processes.
         rig.system().audio().notifyProcessListChanged();
         rig.refresh();
         return popover(rig);
     }},
};

}  // namespace lk
