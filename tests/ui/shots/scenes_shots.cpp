// The Scenes pane's states for the screenshot command.
#include <X11/keysym.h>

#include <QKeyEvent>

#include "../ScenesPaneRig.h"
#include "Shots.h"
#include "StandInIcon.h"

namespace lk {

namespace {

// Installed apps with icons of their own.
void apps(SceneFixture& f) {
    // addEntry() returns the path of the new entry, and that path is the key for both the display
    // name and the icon. The icon's letter is the first of the name, so "VLC media player" gets a
    // V.
    const auto add = [&](const QString& bundle, const QString& id, const QString& name,
                         const QColor& color) {
        const QString at = f.catalog().addEntry("/Applications", bundle, id);
        f.catalog().setDisplayName(at, name);
        f.workspace().setFileIcon(at, standInIcon(color, name.left(1)));
    };
    add("spotify.app", "com.spotify.client", "Spotify", QColor(0x1d, 0xb9, 0x54));
    add("discord.app", "com.hnc.Discord", "Discord", QColor(0x58, 0x65, 0xf2));
    add("firefox.app", "org.mozilla.firefox", "Firefox", QColor(0xff, 0x71, 0x39));
    add("vlc.app", "org.videolan.vlc", "VLC media player", QColor(0xf2, 0x8c, 0x00));
    add("rhythmbox.app", "org.gnome.Rhythmbox3", "Rhythmbox", QColor(0xe0, 0x1b, 0x24));
    add("elan.app", "org.elan.radio", "Élan Radio", QColor(0x9a, 0x4d, 0xcc));
}

// The pane with `selected` chosen, its model living as long as the window.
QQuickWindow* pane(ViewRig& rig, const QString& selected,
                   const std::function<void(ScenesPaneModel&, ViewRig&)>& then = {}) {
    // Order matters here: the model is built before the view that takes it as `pane`, the
    // selection follows the load, and `then` runs only after settle(), when the detail for the
    // selected scene can be found by name.
    SceneFixture& f = rig.system();
    f.hotKeyCenter().setKeyTranslator(&X11KeyTable::macKeyCode);
    // The locale is fixed to US English, so what the model formats with it does not change with
    // the machine that takes the pictures.
    auto* model = new ScenesPaneModel(SceneEditorModel::Services{
        f.controller(), f.store(), f.hotKeyCenter(), f.secrets(), f.focus(), f.clock(),
        QLocale(QLocale::English, QLocale::UnitedStates)});
    QQuickWindow* window = rig.load(QStringLiteral("settings/ScenesPane.qml"),
                                    {{QStringLiteral("pane"), QVariant::fromValue(model)}});
    // The model has no parent until the window exists, so on a failed load nothing else would
    // delete it.
    if (!window) {
        delete model;
        return nullptr;
    }
    model->setParent(window);  // after the view, so it goes after it
    model->setSelection(selected);
    rig.settle();
    // The step is optional; a state that needs only a selection leaves it empty. The second
    // settle() lets its changes reach the view before the picture.
    if (then) {
        then(*model, rig);
        rig.settle();
    }
    return window;
}

// Calls a function written in QML on the detail view. Such functions take their untyped parameters
// as QVariant, so the item is wrapped in one. The named item must exist by the time of the call.
void reveal(ViewRig& rig, const QString& name) {
    QMetaObject::invokeMethod(rig.find("sceneDetail"), "reveal",
                              Q_ARG(QVariant, QVariant::fromValue(rig.find(name))));
}

}  // namespace

static const Shots::Add scenesShots{
    {"scenes-focus", apps, [](ViewRig& rig) { return pane(rig, "focus"); }},
    {"scenes-two-apps", apps,
     [](ViewRig& rig) {
         // The editor belongs to the selected scene, and pane() has selected "call" before this
         // runs. The two kept apps go first, then Discord is picked. The volume 0.505 lies between
         // 50 and 51 per cent, so the picture shows what the view makes of a volume that is not a
         // whole per cent.
         return pane(rig, "call", [](ScenesPaneModel& model, ViewRig&) {
             SceneEditorModel& editor = *model.editor();
             editor.removeKept("com.microsoft.teams2");
             editor.removeKept("com.apple.FaceTime");
             editor.pick("com.hnc.Discord");
             editor.setVolume(1, 0.505);
             editor.setOthers(1);
         });
     }},
    {"scenes-schedule-overnight", apps,
     [](ViewRig& rig) {
         return pane(rig, "focus", [](ScenesPaneModel& model, ViewRig& r) {
             SceneEditorModel& editor = *model.editor();
             editor.setScheduleOn(true);
             // From 22:00 to 6:00 the end is earlier in the day than the start, so the schedule
             // runs eight hours across midnight.
             editor.schedule()->setStart(22, 0);
             editor.schedule()->setEnd(6, 0);
             r.settle();
             // Half a second more lets the newly opened schedule take its place before reveal()
             // brings it into view.
             QTest::qWait(500);
             reveal(r, "scheduleSlot");
         });
     }},
    {"scenes-recording", apps,
     [](ViewRig& rig) {
         return pane(rig, "focus", [](ScenesPaneModel& model, ViewRig& r) {
             // Nothing stops the recorder again, so it is still recording when main() grabs the
             // window.
             model.editor()->recorder()->start();
             reveal(r, "recordButton");
         });
     }},
    {"scenes-obs-row", apps,
     [](ViewRig& rig) {
         // The password is stored before pane() builds the model, so the row is drawn with one
         // already present. The Keychain object is temporary; the entry stays in the rig's
         // secrets.
         Keychain(rig.system().secrets()).write("hunter2", Keychain::obsAccount);
         return pane(rig, "stream", [](ScenesPaneModel&, ViewRig& r) { reveal(r, "obsRow"); });
     }},
    {"scenes-picker-query", apps,
     [](ViewRig& rig) {
         return pane(rig, "focus", [](ScenesPaneModel& model, ViewRig& r) {
             model.editor()->openPicker();
             r.settle();
             // The picker is open and settled before the query arrives. The letter occurs in five
             // of the six installed names, in all but Spotify.
             model.editor()->picker()->setQuery("r");
         });
     }},
    {"scenes-focus-help", apps,
     [](ViewRig& rig) {
         return pane(rig, "focus",
                     [](ScenesPaneModel& model, ViewRig&) { model.editor()->openFocusHelp(); });
     }},
    {"scenes-none",
     {},
     [](ViewRig& rig) {
         return pane(rig, "", [](ScenesPaneModel& model, ViewRig&) {
             // deleteSelected() works on the current selection, so each scene is selected before
             // it is deleted. The three ids are the default scenes, and the pane ends up with
             // none.
             for (const QString id : {"call", "focus", "stream"}) {
                 model.setSelection(id);
                 model.deleteSelected();
             }
         });
     }},
};

}  // namespace lk
