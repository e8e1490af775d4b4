// The Scenes pane's QML on the real controller and store: what the user sees and what each
// gesture stores, read back from the simulated defaults.
#include <X11/keysym.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>

#include <QNetworkAccessManager>

#include "ScenesPaneRig.h"
#include "platform/sim/SimBundleInfo.h"
#include "scenes/SceneCoding.h"
#include "ui/settings/SettingsModel.h"

namespace lk {

namespace {

// Decodes the defaults afresh at each call and returns a copy, so a result taken before a gesture
// does not show what the gesture stored; call it again afterwards. An id that the stored list
// lacks gives nullopt.
std::optional<SoundScene> stored(SceneFixture& f, const QString& id) {
    for (const SoundScene& scene :
         SceneCoding::read(f.defaults().value(SceneController::scenesKey))) {
        if (scene.id == id) {
            return scene;
        }
    }
    return std::nullopt;
}

QString text(QQuickItem* item) {
    return ViewRig::read(item, "text").toString();
}

// A null item counts as not shown, and isVisible is also false when a parent is hidden. A negative
// check therefore holds for an item that does not exist just as for a hidden one.
bool shown(QQuickItem* item) {
    return item && item->isVisible();
}

// A key press as the window system delivers it: with the keysym as native virtual key.
void press(QQuickWindow* window, int key, Qt::KeyboardModifiers modifiers, quint32 keysym) {
    // The scan code and native modifiers are 0, so the keysym is the one native detail a receiver
    // gets. The event may live on the stack because sendEvent delivers it before returning.
    QKeyEvent event(QEvent::KeyPress, key, modifiers, 0, keysym, 0);
    QCoreApplication::sendEvent(window, &event);
}

}  // namespace

// Each test builds its own rig, so scenes, defaults and secrets changed by one test do not reach
// the next and the tests can run singly or in any order.
class TestScenesPane : public QObject {
    Q_OBJECT

private slots:
    void builtInScenesWithFocusSelected() {
        ScenesPaneRig p;
        QVERIFY(p.load());
        ViewRig& rig = p.rig();
        const QList<QQuickItem*> rows = rig.findAll("sceneRow");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(ViewRig::accessibleName(rows[0]), QString("In a call"));
        // The description joins the shortcut and the way the scene starts. "On" comes in front
        // once the scene is active, as checked after the toggle below.
        QCOMPARE(ViewRig::accessibleDescription(rows[0]), QString("Ctrl+Alt+1 · Automatic"));
        QCOMPARE(text(rig.find("nameField")), QString("In a call"));

        rig.click(rows[1]);
        QCOMPARE(p.pane().selection(), QString("focus"));
        QCOMPARE(text(rig.find("nameField")), QString("Focus"));
        QVERIFY(shown(rig.find("focusRow")));
        QVERIFY(!shown(rig.find("obsRow")));
        QCOMPARE(rig.findAll("keptApp").size(), 2);
        // value(0) gives a null pointer for an empty list, where operator[] would assert.
        QCOMPARE(text(rig.findAll("keptPercent").value(0)), QString("60%"));

        rig.click(rig.find("toggleButton"));
        QCOMPARE(rig.scenes().activeID(), std::optional<QString>("focus"));
        QCOMPARE(text(rig.find("toggleButton")), QString("Turn Off"));
        QCOMPARE(ViewRig::accessibleDescription(rig.findAll("sceneRow")[1]),
                 QString("On · Ctrl+Alt+2 · Automatic"));
        // Turning a scene on is not an edit: the active scene changed, yet the scene list must not
        // have been written.
        QVERIFY(!rig.system().defaults().writes().contains(SceneController::scenesKey));
    }

    void addTypeAndDelete() {
        ScenesPaneRig p;
        QVERIFY(p.load());
        ViewRig& rig = p.rig();
        rig.click(rig.find("addScene"));
        // The id of a new scene is not known beforehand. It is taken from the selection, which
        // adding moves to the new scene.
        const QString id = p.pane().selection();
        QCOMPARE(text(rig.find("nameField")), QString("New Scene"));
        QCOMPARE(rig.findAll("sceneRow").size(), 4);
        // A new scene has neither shortcut, trigger nor a schedule that is on, so "Manual" is all
        // there is to say.
        QCOMPARE(ViewRig::accessibleDescription(rig.findAll("sceneRow")[3]), QString("Manual"));

        rig.click(rig.find("nameField"));
        // The click has to leave the caret at the end of the text, or the mark would land inside
        // the name.
        rig.type("!");
        // No Return and no change of focus comes before this check: typing alone must store the
        // name and rename the row.
        QCOMPARE(stored(rig.system(), id)->name, QString("New Scene!"));
        QCOMPARE(ViewRig::accessibleName(rig.findAll("sceneRow")[3]), QString("New Scene!"));

        rig.click(rig.find("deleteScene"));  // the last one: the previous is selected
        QCOMPARE(p.pane().selection(), QString("stream"));
        // Three built-in scenes are left, with the last selected. The clicks delete stream, then
        // focus, then call, the selection moving back one place after the first two.
        for (int i = 0; i < 3; ++i) {
            rig.click(rig.find("deleteScene"));
        }
        // Checked on screen and not through stored(), since an empty list reads back as the
        // built-in scenes.
        QVERIFY(shown(rig.find("noScenes")));
        QVERIFY(!shown(rig.find("sceneDetail")));
        QVERIFY(!rig.find("deleteScene")->isEnabled());
    }

    void triggerRowsFollowTheTrigger() {
        ScenesPaneRig p;
        QVERIFY(p.load());
        ViewRig& rig = p.rig();
        // The selection is set on the model and not by a click, so the QML is left to settle
        // before its items are looked up.
        p.pane().setSelection("stream");
        rig.settle();
        QVERIFY(shown(rig.find("obsRow")));
        QVERIFY(!shown(rig.find("focusRow")));
        QCOMPARE(ViewRig::read(rig.find("triggerRow"), "subtitle").toString(),
                 QString("OBS starts streaming or recording."));
        // Trigger 0 is "never": the OBS row must go without the Focus row taking its place.
        p.pane().editor()->setTrigger(0);
        rig.settle();
        QVERIFY(!shown(rig.find("obsRow")));
        QVERIFY(!shown(rig.find("focusRow")));
    }

    void scheduleSlidesInWithTheWorkdays() {
        ScenesPaneRig p;
        QVERIFY(p.load());
        ViewRig& rig = p.rig();
        QQuickItem* slot = rig.find("scheduleSlot");
        QVERIFY(!shown(slot));
        rig.click(rig.find("scheduleSwitch"));
        // The slot grows over time, so the check is retried until it is as tall as the editor,
        // less 1 for fractional heights. The first condition is needed because an editor still 0
        // high would satisfy the second at once: 0 >= -1.
        QTRY_VERIFY(slot->height() > 0 &&
                    slot->height() >= rig.find("scheduleEditor")->height() - 1);
        QCOMPARE(ViewRig::read(rig.find("scheduleRow"), "subtitle").toString(),
                 QString("Weekdays, 9:00 AM–5:00 PM"));
        QVERIFY(stored(rig.system(), "call")->schedule->isOn);
        // Monday is the second button with a Sunday-first week; its name is read out.
        QQuickItem* monday = rig.findAll("day_1").value(0);
        QCOMPARE(ViewRig::accessibleName(monday), QString("Monday"));
        rig.click(monday);
        // Days are numbered from Sunday as 1, so the workdays are 2 to 6, and clicking Monday
        // takes out 2. The button's name counts positions from 0, hence day_1 for day 2.
        QCOMPARE(stored(rig.system(), "call")->schedule->days, (std::set<int>{3, 4, 5, 6}));
        rig.click(rig.find("scheduleSwitch"));
        // Switching off hides the editor but keeps the schedule: the stored optional still has a
        // value, with isOn false.
        QTRY_VERIFY(!shown(slot));
        QVERIFY(!stored(rig.system(), "call")->schedule->isOn);
    }

    void recorderTakesTheNextComboAndEscapeKeepsTheOld() {
        ScenesPaneRig p;
        QVERIFY(p.load());
        ViewRig& rig = p.rig();
        QQuickItem* button = rig.find("recordButton");
        QCOMPARE(text(button), QString("Ctrl+Alt+1"));
        QVERIFY(shown(rig.find("removeShortcut")));
        rig.click(button);
        QCOMPARE(text(button), QString("Type a shortcut"));
        QVERIFY(!shown(rig.find("removeShortcut")));
        // Escape ends the recording and brings the old label back.
        press(rig.window(), Qt::Key_Escape, Qt::NoModifier, XK_Escape);
        rig.settle();
        QCOMPARE(text(button), QString("Ctrl+Alt+1"));

        rig.click(button);
        // Shift with a letter is ordinary typing, so it is refused and the recorder goes on
        // waiting for a usable combination.
        press(rig.window(), Qt::Key_K, Qt::ShiftModifier, XK_K);
        rig.settle();
        QCOMPARE(text(button), QString("Type a shortcut"));
        press(rig.window(), Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier, XK_K);
        rig.settle();
        QCOMPARE(text(button), QString("Super+Shift+K"));
        // Qt's MetaModifier, shown as Super, is stored as the command flag. The key code and the
        // label are stored side by side.
        QCOMPARE(stored(rig.system(), "call")->shortcut,
                 (KeyCombo{0x28, KeyCombo::command | KeyCombo::shift, "K"}));
        QCOMPARE(ViewRig::accessibleDescription(rig.findAll("sceneRow")[0]),
                 QString("Super+Shift+K · Automatic"));
        // Nothing was typed into the name field meanwhile.
        QCOMPARE(text(rig.find("nameField")), QString("In a call"));

        rig.click(rig.find("removeShortcut"));
        QCOMPARE(text(button), QString("Record Shortcut"));
        QCOMPARE(stored(rig.system(), "call")->shortcut, std::nullopt);
    }

    void obsPasswordSavedByReturn() {
        ScenesPaneRig p;
        QVERIFY(p.load());
        ViewRig& rig = p.rig();
        // Written before the scene is selected, so that the password is there when the OBS row
        // first shows. The Keychain objects are temporaries; the secrets belong to the fixture and
        // outlast them.
        Keychain(rig.system().secrets()).write("old", Keychain::obsAccount);
        p.pane().setSelection("stream");
        rig.settle();
        QCOMPARE(text(rig.find("obsPassword")), QString("old"));
        rig.click(rig.find("obsPassword"));
        // The click may put the caret anywhere in the field. From the end, "old" plus "er" gives
        // "older".
        rig.key(Qt::Key_End);
        rig.type("er");
        rig.key(Qt::Key_Return);
        QCOMPARE(Keychain(rig.system().secrets()).read(Keychain::obsAccount), QString("older"));
        // Compared with the controller's own text, so this checks that the row passes the status
        // on, whatever it says.
        QCOMPARE(ViewRig::read(rig.find("obsRow"), "subtitle").toString(),
                 rig.scenes().obs().statusText());
    }

    void pickerNarrowsAndKeeps() {
        ScenesPaneRig p([](SceneFixture& f) {
            f.catalog().addEntry("/Applications", "Élan Radio.app", "org.elan.radio");
            f.catalog().addEntry("/Applications", "Spotify.app", "com.spotify.client");
        });
        QVERIFY(p.load());
        ViewRig& rig = p.rig();
        p.pane().setSelection("focus");
        rig.settle();
        rig.click(rig.find("addApp"));
        QVERIFY(p.pane().editor()->picker());
        // Spotify is kept by Focus: only zoom.us and the radio are offered.
        QCOMPARE(rig.findAll("pickerRow").size(), 2);
        rig.click(rig.find("pickerSearch"));
        // Typed without the accent and in lower case, this must still find "Élan Radio" and drop
        // zoom.us.
        rig.type("elan");
        QTRY_COMPARE(rig.findAll("pickerRow").size(), 1);
        // One click both adds the app and closes the picker. The app goes to the end of the kept
        // list at full volume, making three with the two that Focus starts with.
        rig.click(rig.findAll("pickerRow").first());
        QVERIFY(!p.pane().editor()->picker());
        QCOMPARE(stored(rig.system(), "focus")->keep.last(), (KeptApp{"org.elan.radio", 1.0}));
        QCOMPARE(rig.findAll("keptApp").size(), 3);
    }

    void focusHelpCopiesTheAddresses() {
        ScenesPaneRig p;
        QVERIFY(p.load());
        ViewRig& rig = p.rig();
        p.pane().setSelection("focus");
        rig.settle();
        rig.click(rig.find("focusHowTo"));
        QTRY_VERIFY(shown(rig.find("focusTitle")));
        QCOMPARE(text(rig.find("focusTitle")), QString("Turn “Focus” on with a Focus"));
        const QList<QQuickItem*> addresses = rig.findAll("address");
        QCOMPARE(addresses.size(), 2);
        QString on = text(addresses[0]);
        QString off = text(addresses[1]);
        QVERIFY(on.startsWith("larkspindle://scene/focus/on?key="));
        // The two addresses differ in one word and share the key. replace changes the string in
        // place, so from here on the variable holds the off address.
        QCOMPARE(on.replace("/on?", "/off?"), off);
        // The copy buttons come in the order of the addresses, so the second one belongs to the
        // off address.
        rig.click(rig.findAll("copy")[1]);
        QCOMPARE(QGuiApplication::clipboard()->text(), off);
        QVERIFY(shown(rig.find("openShortcutSettings")));
        rig.key(Qt::Key_Return);  // Done is the default button
        QTRY_VERIFY(!p.pane().editor()->focusHelp());
    }

    // The window the program opens shows the pane, with its model, on the Scenes tab.
    void settingsWindowHostsThePane() {
        ScenesPaneRig p;
        ViewRig& rig = p.rig();
        SceneFixture& s = rig.system();
        // Stored before the settings model is built, so that the window opens on this tab without
        // a click.
        s.defaults().setValue(SettingsModel::paneKey, QStringLiteral("scenes"));
        SimBundleInfo info;
        QNetworkAccessManager network;
        SettingsModel settings(s.defaults(), GeneralPaneModel::Services{
                                                 s.defaults(), s.loginItem(), info, s.workspace(),
                                                 s.catalog(), network, s.clock()});
        QVERIFY(rig.load(QStringLiteral("settings/SettingsWindow.qml"),
                         {{QStringLiteral("model"), QVariant::fromValue(&settings)},
                          {QStringLiteral("scenesPane"), QVariant::fromValue(&p.pane())}}));
        QCOMPARE(rig.findAll("sceneRow").size(), 3);
        QCOMPARE(text(rig.find("nameField")), QString("In a call"));
        QCOMPARE(rig.window()->width(), 780);
        // The settings model is declared after the rig and is therefore destroyed first. The
        // window bound to it has to be unloaded while the model still exists.
        rig.unload();
    }

    // A name is the user's text: markup in it is shown as typed, never drawn (nor fetched).
    void markupInANameIsShownAsText() {
        ScenesPaneRig p;
        QVERIFY(p.load());
        ViewRig& rig = p.rig();
        p.pane().setSelection("focus");
        p.pane().editor()->setName("W");
        p.pane().editor()->openFocusHelp();
        QTRY_VERIFY(shown(rig.find("focusTitle")));
        const qreal plain = ViewRig::read(rig.find("focusTitle"), "contentWidth").toReal();
        // Closed and opened again so that the title is made from the new name.
        p.pane().editor()->closeFocusHelp();
        p.pane().editor()->setName("<b>W</b>");
        p.pane().editor()->openFocusHelp();
        rig.settle();
        QCOMPARE(text(rig.find("focusTitle")), QString("Turn “<b>W</b>” on with a Focus"));
        // Shown as typed, the tags add seven characters to the title, well over 30 units. Drawn as
        // markup, they would add no more than the difference between a plain and a bold W.
        QVERIFY(ViewRig::read(rig.find("focusTitle"), "contentWidth").toReal() > plain + 30);
        QVERIFY(ViewRig::read(rig.findAll("sceneName")[1], "contentWidth").toReal() > 30);
    }

    void noKeyboardSettingsNoButton() {
        ScenesPaneRig p([](SceneFixture& f) { f.focus().setShortcutSettingsInstalled(false); });
        QVERIFY(p.load());
        ViewRig& rig = p.rig();
        p.pane().setSelection("focus");
        p.pane().editor()->openFocusHelp();
        QTRY_VERIFY(shown(rig.find("focusTitle")));
        // Checked once the title is visible. Before that the button would count as hidden merely
        // because the help is not open yet.
        QVERIFY(!shown(rig.find("openShortcutSettings")));
        QVERIFY(shown(rig.find("focusDone")));
    }
};

}  // namespace lk

// Creates the GUI application that the windows and the clipboard need. The class is defined in a
// source file, so moc's output has to be included after it.
QTEST_MAIN(lk::TestScenesPane)
#include "tst_scenespane.moc"
