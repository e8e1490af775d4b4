// The Scenes pane's behaviour with the real controller and store on the simulated platform:
// what each gesture stores is read back from the simulated defaults, not from the pane.
#include <X11/keysym.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include "../obs/FakeOBSServer.h"
#include "SceneFixture.h"
#include "platform/linux/x11/X11KeyTable.h"
#include "ui/settings/ScenesPaneModel.h"

using namespace lk;

namespace {

// A day the default schedule covers, one hour before its 9:00 start, so switching that schedule on
// does not at once turn a scene on.
QDateTime monday() {
    return QDateTime(QDate(2026, 1, 5), QTime(8, 0));
}

// The keysym travels as the native virtual key, from which the recorder gets its key code; the
// scan code stays 0.
QKeyEvent keyPress(int key, Qt::KeyboardModifiers modifiers, std::uint32_t keysym) {
    return QKeyEvent(QEvent::KeyPress, key, modifiers, 0, keysym, 0);
}

}  // namespace

// Qt Test calls init and cleanup around each test and around each row of its data function, so a
// row starts from the built-in scenes, a fresh pane and a write count of 0.
class TestScenesPaneModels : public QObject {
    Q_OBJECT

    std::unique_ptr<SceneFixture> f_;
    // Declared after the fixture and so destroyed before it: the pane works on the fixture's
    // controller, store and clock.
    std::unique_ptr<ScenesPaneModel> pane_;

    // The locale is fixed by default, so texts such as "9:00 AM" and the order of the weekdays do
    // not depend on the machine. A second call replaces the pane; the new one is built before the
    // old one is destroyed.
    void makePane(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates)) {
        pane_ = std::make_unique<ScenesPaneModel>(
            SceneEditorModel::Services{f_->controller(), f_->store(), f_->hotKeyCenter(),
                                       f_->secrets(), f_->focus(), f_->clock(), locale});
        pane_->appear();
    }
    // Needs a selected scene, since the editor is null without one. Selecting another scene
    // replaces the editor, so call this again and do not hold the reference across a change.
    SceneEditorModel& editor() { return *pane_->editor(); }
    // The scenes as the defaults hold them now.
    QList<SoundScene> stored() {
        return SceneCoding::read(f_->defaults().value(SceneController::scenesKey));
    }
    // The ids in the stored bytes (an empty list reads back as the built-in scenes).
    QStringList storedIDs() {
        // Goes to the JSON itself, without SceneCoding and its fallback. A value that is missing
        // or is not a JSON array gives an empty list.
        QStringList list;
        const QByteArray data = f_->defaults().value(SceneController::scenesKey).toByteArray();
        for (const QJsonValue& scene : QJsonDocument::fromJson(data).array()) {
            list << scene["id"].toString();
        }
        return list;
    }
    // Gives a copy of the scene as it is stored at the time of the call, or nullopt if the id is
    // not there.
    std::optional<SoundScene> storedScene(const QString& id) {
        for (const SoundScene& scene : stored()) {
            if (scene.id == id) {
                return scene;
            }
        }
        return std::nullopt;
    }
    // Counts writes and not changed fields: two edits written together would count as 1. The count
    // runs from the making of the fixture.
    int sceneWrites() { return int(f_->defaults().writes().count(SceneController::scenesKey)); }
    // The controller's live order, which may be compared with the pane even before anything has
    // been written.
    QStringList ids() {
        QStringList list;
        for (const SoundScene& scene : f_->controller().scenes()) {
            list << scene.id;
        }
        return list;
    }

private slots:
    void init() {
        f_ = std::make_unique<SceneFixture>(monday(), [](SceneFixture& f) {
            f.catalog().addEntry("/Applications", "Spotify.app", "com.spotify.client");
            f.catalog().addEntry("/Applications", "Élan Radio.app", "org.elan.radio");
            // This name and the next differ in case and in the length of their number, and are
            // added in the wrong order, to put the picker's sorting to the test.
            f.catalog().addEntry("/Applications", "app 10.app", "org.app10");
            f.catalog().addEntry("/Applications", "App 9.app", "org.app9");
        });
        // The hot key centre needs this table to turn a keysym into a key code, so it is set
        // before any test can record.
        f_->hotKeyCenter().setKeyTranslator(&X11KeyTable::macKeyCode);
        makePane();
    }
    void cleanup() {
        // The pane goes first, while the services it was given still exist.
        pane_.reset();
        f_.reset();
    }

    void paneSelectsTheFirstSceneAndWritesNothing() {
        QCOMPARE(pane_->selection(), QString("call"));
        QCOMPARE(editor().name(), QString("In a call"));
        // Opening the pane must not store the built-in scenes. A write counted here would come
        // from merely looking at them.
        QCOMPARE(sceneWrites(), 0);
        QCOMPARE(pane_->rows()->rowCount(), 3);
    }

    // The selection stays at the deleted scene's position, or moves to the new last scene if that
    // position is gone. Deleting focus at position 1 of three selects stream, which moves up to 1;
    // deleting stream at 2 selects focus at 1.
    void deleteMovesTheSelectionByPosition_data() {
        QTest::addColumn<QStringList>("scenes");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("selected");
        QTest::newRow("only") << QStringList{"call"} << "call"
                              << "";
        QTest::newRow("last of three") << QStringList{"call", "focus", "stream"} << "stream"
                                       << "focus";
        QTest::newRow("first of three") << QStringList{"call", "focus", "stream"} << "call"
                                        << "focus";
        QTest::newRow("middle of three") << QStringList{"call", "focus", "stream"} << "focus"
                                         << "stream";
    }
    void deleteMovesTheSelectionByPosition() {
        QFETCH(QStringList, scenes);
        QFETCH(QString, deleted);
        QFETCH(QString, selected);
        // ids() builds a list of its own, so removing scenes from the controller does not disturb
        // the loop. The removals bypass the pane, which has to follow them.
        for (const QString& id : ids()) {
            if (!scenes.contains(id)) {
                f_->controller().remove(id);
            }
        }
        pane_->setSelection(deleted);
        pane_->deleteSelected();
        QCOMPARE(pane_->selection(), selected);
        // Read from the raw ids because the "only" row leaves an empty list. Through stored() that
        // would come back as the built-in scenes, with the deleted one among them.
        QVERIFY(!storedIDs().contains(deleted));
        QCOMPARE(pane_->detailID(), selected);
        // With no scene left, the selection and the detail id are empty, the editor is null and
        // Delete is off.
        QCOMPARE(pane_->editor() != nullptr, !selected.isEmpty());
        QCOMPARE(pane_->canDelete(), !selected.isEmpty());
    }

    void addSelectsTheNewScene() {
        pane_->addScene();
        const QString id = pane_->selection();
        // New scenes go to the end of the list, and the pane moves both selection and editor to
        // them.
        QCOMPARE(id, ids().last());
        QCOMPARE(editor().sceneId(), id);
        QCOMPARE(editor().name(), QString("New Scene"));
        QCOMPARE(storedScene(id)->name, QString("New Scene"));
    }

    void selectingAnotherSceneMakesAFreshEditor() {
        // The pointer serves to show that the editor is the same object. It is not used after the
        // selection changes, when the pane has put another editor in its place.
        SceneEditorModel* first = pane_->editor();
        QSignalSpy replaced(pane_.get(), &ScenesPaneModel::detailIDChanged);
        editor().setName("Calls");  // the same scene stays: same editor
        QCOMPARE(pane_->editor(), first);
        // Renaming changes the scene list, but a list change must not replace the editor of the
        // scene that is still selected, or a field would be rebuilt while the user types in it.
        QCOMPARE(replaced.size(), 0);
        pane_->setSelection("focus");
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(editor().name(), QString("Focus"));
        pane_->setSelection("call");
        QCOMPARE(editor().name(), QString("Calls"));  // the controller's stored value
    }

    void subtitle_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("withShortcut");
        QTest::addColumn<int>("trigger");
        QTest::addColumn<std::optional<SceneSchedule>>("schedule");
        QTest::addColumn<QString>("text");
        // workdays() comes switched off. That is why this copy is switched on, while the "schedule
        // off" row uses the plain value.
        SceneSchedule on = SceneSchedule::workdays();
        on.isOn = true;
        // The trigger comes before the schedule: with both in force the line says "Automatic" and
        // leaves out "Schedule".
        QTest::newRow("on, shortcut, trigger")
            << true << true << 1 << std::optional(on) << "On · Ctrl+Alt+1 · Automatic";
        QTest::newRow("nothing") << false << false << 0 << std::optional<SceneSchedule>()
                                 << "Manual";
        // A schedule that is kept but switched off counts as none.
        QTest::newRow("schedule off, no trigger")
            << false << false << 0 << std::optional(SceneSchedule::workdays()) << "Manual";
        QTest::newRow("schedule on, no trigger")
            << false << false << 0 << std::optional(on) << "Schedule";
    }
    void subtitle() {
        QFETCH(bool, active);
        QFETCH(bool, withShortcut);
        QFETCH(int, trigger);
        QFETCH(std::optional<SceneSchedule>, schedule);
        QFETCH(QString, text);
        // A copy: the controller sees the changes when update hands the whole scene back.
        SoundScene scene = *f_->controller().scene("call");
        scene.trigger = sceneTriggerCases[trigger];
        scene.schedule = schedule;
        if (!withShortcut) {
            // The built-in scene has Ctrl+Alt+1, so it has to be cleared for the rows that expect
            // no shortcut.
            scene.shortcut.reset();
        }
        f_->controller().update(scene);
        if (active) {
            // toggle flips the state, so the scene must be off at this point. It is, even with a
            // schedule that is on, because the clock stands at 8:00 and the schedule starts at
            // 9:00.
            f_->controller().toggle("call");
        }
        const QModelIndex row = pane_->rows()->index(0);
        QCOMPARE(row.data(SceneListModel::subtitleRole).toString(), text);
    }

    void scheduleSwitchStoresTheDefaultScheduleAndKeepsIt() {
        pane_->setSelection("focus");
        QCOMPARE(editor().scheduleLine(), QString("Turns on and off at the times you choose."));
        editor().setScheduleOn(true);
        // A scene without a schedule gets the workdays, 9 to 5, when the switch is first turned
        // on.
        SceneSchedule expected = SceneSchedule::workdays();
        expected.isOn = true;
        QCOMPARE(storedScene("focus")->schedule, expected);
        QCOMPARE(editor().scheduleLine(), QString("Weekdays, 9:00 AM–5:00 PM"));
        // Day 7 is Saturday. This edit makes the schedule differ from the default, so the check
        // after switching off shows that the user's days are kept and not reset.
        editor().schedule()->toggleDay(7);
        editor().setScheduleOn(false);
        expected.isOn = false;
        expected.days.insert(7);
        QCOMPARE(storedScene("focus")->schedule, expected);
        QCOMPARE(editor().scheduleLine(), QString("Turns on and off at the times you choose."));
    }

    void everyEditIsStoredAtOnce() {
        pane_->setSelection("focus");
        editor().setName("Deep work");
        editor().setSymbol(4);
        editor().setOthers(1);
        editor().setShowInMenuBar(false);
        // The first argument is the row in the kept list. Spotify is row 0, and it is still there
        // after Music is removed.
        editor().setVolume(0, 0.25);
        editor().removeKept("com.apple.Music");
        // Six setters, six writes: edits are neither gathered up nor delayed until the pane
        // closes.
        QCOMPARE(sceneWrites(), 6);
        const SoundScene scene = *storedScene("focus");
        QCOMPARE(scene.name, QString("Deep work"));
        QVERIFY(scene.symbol == SceneSymbol::headphones);
        QVERIFY(scene.others == OthersRule::lowered);
        QCOMPARE(scene.showInMenuBar, false);
        QCOMPARE(scene.keep, (QList<KeptApp>{{"com.spotify.client", 0.25}}));
        // Setting what is already there writes nothing.
        editor().setName("Deep work");
        QCOMPARE(sceneWrites(), 6);
    }

    void percent_data() {
        QTest::addColumn<double>("volume");
        QTest::addColumn<QString>("text");
        // Halves go up: 0.505 is 50.5 percent and shows as 51%, while 0.004 is 0.4 percent and
        // shows as 0%.
        QTest::newRow("half up") << 0.505 << "51%";
        QTest::newRow("below a half percent") << 0.004 << "0%";
        QTest::newRow("full") << 1.0 << "100%";
    }
    void percent() {
        QFETCH(double, volume);
        QFETCH(QString, text);
        editor().setVolume(0, volume);
        QCOMPARE(editor().keep()->index(0).data(KeptAppsModel::percentRole).toString(), text);
        // Rounding is for the label alone. The stored volume stays 0.505 and does not become 0.51.
        QCOMPARE(storedScene("call")->keep[0].volume, volume);
    }

    void triggerRows_data() {
        // The number is a position in sceneTriggerCases, so reordering that array changes what
        // these rows and the trigger setter mean.
        QTest::addColumn<int>("trigger");
        QTest::addColumn<bool>("focusRow");
        QTest::addColumn<bool>("obsRow");
        QTest::newRow("never") << 0 << false << false;
        QTest::newRow("call") << 1 << false << false;
        QTest::newRow("focus") << 2 << true << false;
        QTest::newRow("live") << 3 << false << true;
    }
    void triggerRows() {
        QFETCH(int, trigger);
        QFETCH(bool, focusRow);
        QFETCH(bool, obsRow);
        editor().setTrigger(trigger);
        QCOMPARE(editor().showsFocusRow(), focusRow);
        QCOMPARE(editor().showsObsRow(), obsRow);
        QVERIFY(storedScene("call")->trigger == sceneTriggerCases[trigger]);
    }

    void pickerOffersInstalledAppsNotKept_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("listed");
        // Sorted by name as people read it: 9 before 10 though "1" comes before "9", "App" and
        // "app" together, and É among the Es. Sorting by character code would put Élan last.
        const QStringList all{"org.app9", "org.app10", "org.elan.radio", "com.spotify.client",
                              "us.zoom.xos"};
        QTest::newRow("no query") << "" << all;
        // A query of nothing but spaces, non-breaking spaces and tabs counts as no query and lists
        // all the apps.
        QTest::newRow("spaces and non-breaking spaces") << " \u00A0\t " << all;
        QTest::newRow("without accents, other case") << "elan" << QStringList{"org.elan.radio"};
        QTest::newRow("trimmed") << "\u00A0radio " << QStringList{"org.elan.radio"};
        // The line break stays part of the query, and no app name contains one.
        QTest::newRow("line break is not trimmed") << "radio\n" << QStringList{};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
    }
    void pickerOffersInstalledAppsNotKept() {
        QFETCH(QString, query);
        QFETCH(QStringList, listed);
        editor().pick("us.zoom.xos");  // already kept by "In a call": nothing changes
        pane_->setSelection("focus");  // keeps Spotify
        editor().openPicker();
        QVERIFY(editor().picker());
        // A newly opened picker starts without a query.
        QCOMPARE(editor().picker()->query(), QString());
        editor().picker()->setQuery(query);
        QStringList expected = listed;
        // The rows list what matches the query. The app that Focus already keeps is taken out
        // here, once for all of them.
        expected.removeAll("com.spotify.client");
        QCOMPARE(editor().picker()->results(), expected);
    }

    void pickingKeepsTheAppAtFullVolume() {
        pane_->setSelection("focus");
        editor().openPicker();
        editor().pick("org.elan.radio");
        // Picking also closes the picker, so the pointer is null until openPicker makes a new one,
        // whose list leaves out the app just added.
        QVERIFY(!editor().picker());
        QCOMPARE(storedScene("focus")->keep.last(), (KeptApp{"org.elan.radio", 1.0}));
        editor().openPicker();
        QVERIFY(!editor().picker()->results().contains("org.elan.radio"));
    }

    void dayButtonsFollowTheLocalesWeek_data() {
        QTest::addColumn<QLocale>("locale");
        // Day numbers stay the same in all locales, with 1 for Sunday. The locale changes the
        // order of the buttons and their texts, not what is stored.
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<QString>("firstLabel");
        QTest::addColumn<QString>("firstName");
        QTest::newRow("Monday first")
            << QLocale(QLocale::German, QLocale::Germany) << QList<int>{2, 3, 4, 5, 6, 7, 1} << "M"
            << "Montag";
        QTest::newRow("Sunday first") << QLocale(QLocale::English, QLocale::UnitedStates)
                                      << QList<int>{1, 2, 3, 4, 5, 6, 7} << "S"
                                      << "Sunday";
    }
    void dayButtonsFollowTheLocalesWeek() {
        QFETCH(QLocale, locale);
        QFETCH(QList<int>, order);
        QFETCH(QString, firstLabel);
        QFETCH(QString, firstName);
        // The pane takes its locale when it is made, so the one from init has to be replaced.
        makePane(locale);
        pane_->setSelection("focus");
        editor().setScheduleOn(true);
        // Switching on filled in days 2 to 6, and toggling those five leaves an empty set. The day
        // clicked below is then the only one stored.
        editor().schedule()->toggleDay(2);  // start from no days
        editor().schedule()->toggleDay(3);
        editor().schedule()->toggleDay(4);
        editor().schedule()->toggleDay(5);
        editor().schedule()->toggleDay(6);
        QCOMPARE(editor().schedule()->weekdays(), order);
        const QVariantMap first = editor().schedule()->days().first().toMap();
        QCOMPARE(first["label"].toString(), firstLabel);
        QCOMPARE(first["accessibleName"].toString(), firstName);
        // The number comes from the button's own data, not from its position: the first button
        // gives 2 in the German week and 1 in the American one.
        editor().schedule()->toggleDay(first["day"].toInt());
        QCOMPARE(storedScene("focus")->schedule->days, std::set<int>{order.first()});
    }

    void scheduleMessage_data() {
        QTest::addColumn<std::set<int>>("days");
        // Times are minutes after midnight: 540 is 9:00, 1020 is 17:00 and 1320 is 22:00.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("warning");
        // An end before the start, 22:00 to 6:00, is valid and means the next day. It gets a note,
        // not a warning.
        QTest::newRow("overnight")
            << std::set<int>{2} << 1320 << 360 << "Ends the next morning." << false;
        QTest::newRow("equal times with days")
            << std::set<int>{2} << 540 << 540 << "Choose an end time different from the start."
            << true;
        // Both problems apply here and one message is shown: the missing days come before the
        // equal times.
        QTest::newRow("no days, equal times")
            << std::set<int>{} << 540 << 540 << "Choose at least one day." << true;
        QTest::newRow("same day") << std::set<int>{2} << 540 << 1020 << "" << false;
    }
    void scheduleMessage() {
        QFETCH(std::set<int>, days);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, message);
        QFETCH(bool, warning);
        SoundScene scene = *f_->controller().scene("call");
        scene.schedule = SceneSchedule{true, days, start, end};
        f_->controller().update(scene);
        // A new pane, so that the editor is built from the schedule just stored.
        makePane();
        QCOMPARE(editor().schedule()->message(), message);
        QCOMPARE(editor().schedule()->messageIsWarning(), warning);
        // The pickers take the minutes apart again: 1320 / 60 is hour 22, and 360 % 60 is minute
        // 0.
        QCOMPARE(editor().schedule()->startHour(), start / 60);
        QCOMPARE(editor().schedule()->endMinute(), end % 60);
    }

    void timePickersWriteHourAndMinute() {
        editor().setScheduleOn(true);
        editor().schedule()->setStart(22, 30);
        editor().schedule()->setEnd(6, 5);
        // 22 * 60 + 30 is 1350 and 6 * 60 + 5 is 365. The end is stored as given, although it is
        // smaller than the start.
        QCOMPARE(storedScene("call")->schedule->start, 1350);
        QCOMPARE(storedScene("call")->schedule->end, 365);
    }

    void timeInADaylightSavingGapShowsTheNextOne() {
        // Europe/Berlin skips 2:00–2:59 on 29 March 2026.
        const QDateTime day(QDate(2026, 3, 29), QTime(12, 0), QTimeZone("Europe/Berlin"));
        // Minute 150 is 2:30, which does not exist on that day. The result is the first time after
        // the gap, 3:00, and not 3:30 as adding the lost hour would give.
        QCOMPARE(SceneSchedule::moment(150, day).time(), QTime(3, 0));
        // Minute 181 is past the gap and stays 3:01. The number stands for a time on the clock;
        // counted as time elapsed since midnight it would come out as 4:01.
        QCOMPARE(SceneSchedule::moment(181, day).time(), QTime(3, 1));
    }

    void recorderTakesAComboWithCtrlAltOrSuper() {
        pane_->setSelection("focus");
        // The recorder is reached through the editor, so this reference holds while the same scene
        // stays selected.
        ShortcutRecorderModel& recorder = *editor().recorder();
        QCOMPARE(recorder.label(), QString("Ctrl+Alt+2"));
        recorder.press();
        QVERIFY(recorder.recording());
        QCOMPARE(recorder.label(), QString("Type a shortcut"));
        // The scenes' own combinations are grabbed from the whole system. They are let go while
        // recording, or pressing one would toggle its scene and not reach the recorder.
        QVERIFY(f_->hotKeyCenter().isPaused());
        QCOMPARE(f_->hotKeys().grabs().size(), 0);  // the keys are the system's again

        recorder.handleKey(keyPress(Qt::Key_K, Qt::ShiftModifier, XK_K));
        QVERIFY(recorder.recording());
        // Pressing Control comes in as a key press of its own with the Control modifier set. It
        // must not be taken for a combination.
        recorder.handleKey(keyPress(Qt::Key_Control, Qt::ControlModifier, XK_Control_L));
        QVERIFY(recorder.recording());  // a modifier alone types nothing
        // Alt is enough by itself; Shift may be added, but it did not suffice alone above.
        recorder.handleKey(keyPress(Qt::Key_K, Qt::AltModifier | Qt::ShiftModifier, XK_K));
        QVERIFY(!recorder.recording());
        QVERIFY(!f_->hotKeyCenter().isPaused());
        const KeyCombo expected{0x28, KeyCombo::option | KeyCombo::shift, "K"};
        QCOMPARE(storedScene("focus")->shortcut, expected);
        QCOMPARE(recorder.label(), QString("Alt+Shift+K"));
        // Registered again: the new combination toggles the scene.
        f_->pressShortcut(0x28, KeyCombo::option | KeyCombo::shift);
        QCOMPARE(f_->controller().activeID(), std::optional<QString>("focus"));
    }

    void recorderKeyCodes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<quint32>("keysym");
        QTest::addColumn<std::optional<KeyCombo>>("recorded");
        const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        // With Shift held, the window system reports the character and not the digit. The table
        // leads "@" back to the key of 2, code 19, while the label keeps the character typed.
        QTest::newRow("shifted digit is the digit's key")
            << int(Qt::Key_At) << ctrlShift << quint32(XK_at)
            << std::optional(KeyCombo{19, KeyCombo::control | KeyCombo::shift, "@"});
        QTest::newRow("super") << int(Qt::Key_1) << int(Qt::MetaModifier) << quint32(XK_1)
                               << std::optional(KeyCombo{18, KeyCombo::command, "1"});
        QTest::newRow("function key by name")
            << int(Qt::Key_F5) << int(Qt::ControlModifier) << quint32(XK_F5)
            << std::optional(KeyCombo{0x60, KeyCombo::control, "F5"});
        // A key without a code cannot be grabbed later, so it is passed over, and the recorder
        // keeps waiting although Control is held.
        QTest::newRow("key the table lacks") << int(Qt::Key_Launch0) << int(Qt::ControlModifier)
                                             << quint32(0x1008FF2D) << std::optional<KeyCombo>();
    }
    void recorderKeyCodes() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(quint32, keysym);
        QFETCH(std::optional<KeyCombo>, recorded);
        ShortcutRecorderModel& recorder = *editor().recorder();
        recorder.start();
        recorder.handleKey(keyPress(key, Qt::KeyboardModifiers(modifiers), keysym));
        QCOMPARE(recorder.recording(), !recorded.has_value());
        // If nothing was recorded, the scene must still have its built-in Ctrl+Alt+1, written here
        // with its modifiers as one number.
        QCOMPARE(storedScene("call")->shortcut,
                 recorded ? recorded : std::optional(KeyCombo{18, 0xC0000, "1"}));
    }

    void escapeKeepsTheShortcut() {
        ShortcutRecorderModel& recorder = *editor().recorder();
        recorder.press();
        // Control is held on purpose: with a modifier that would make another key a shortcut,
        // Escape still cancels.
        recorder.handleKey(keyPress(Qt::Key_Escape, Qt::ControlModifier, XK_Escape));
        QVERIFY(!recorder.recording());
        QVERIFY(!f_->hotKeyCenter().isPaused());
        QCOMPARE(recorder.label(), QString("Ctrl+Alt+1"));
        QCOMPARE(sceneWrites(), 0);
        // One grab for each of the three built-in scenes: ending the recording takes all of them
        // back, not just the one being edited.
        QCOMPARE(f_->hotKeys().grabs().size(), 3);
        recorder.remove();
        QCOMPARE(storedScene("call")->shortcut, std::nullopt);
        QCOMPARE(recorder.label(), QString("Record Shortcut"));
        QVERIFY(!recorder.canRemove());
    }

    void selectingAnotherSceneWhileRecordingStops() {
        editor().recorder()->press();
        QVERIFY(f_->hotKeyCenter().isPaused());
        pane_->setSelection("focus");
        // The change of scene replaces the editor in mid-recording. Without ending the pause
        // there, the scenes' shortcuts would stay dead with no recorder left to resume them.
        QVERIFY(!f_->hotKeyCenter().isPaused());
        QCOMPARE(f_->hotKeys().grabs().size(), 3);
        // The scene whose recording was broken off still answers to its old combination.
        f_->pressShortcut(18, KeyCombo::control | KeyCombo::option);
        QCOMPARE(f_->controller().activeID(), std::optional<QString>("call"));
    }

    void recorderCatchesTheWindowsKeysAndStopsWhenItHides() {
        QQuickWindow window;
        QQuickItem field(window.contentItem());
        window.show();
        ShortcutRecorderModel& recorder = *editor().recorder();
        // The recorder needs the window before press, because it takes its keys from there while
        // recording.
        recorder.setWindow(&window);
        recorder.press();
        // A shortcut asks the focused item first: claimed, so no shortcut of the window runs.
        QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_K, Qt::ControlModifier, 0, XK_k, 0);
        // The event starts out unclaimed, so finding it accepted below shows that the recorder
        // took it.
        shortcut.ignore();
        // Sent to an item and not to the window: the recorder must also catch what goes to a
        // focused field.
        QVERIFY(QCoreApplication::sendEvent(&field, &shortcut));
        QVERIFY(shortcut.isAccepted());
        QKeyEvent press = keyPress(Qt::Key_K, Qt::ControlModifier, XK_k);
        QCoreApplication::sendEvent(&window, &press);
        QCOMPARE(storedScene("call")->shortcut, (KeyCombo{0x28, KeyCombo::control, "K"}));
        recorder.press();
        // A hidden window gets no more keys, so a recording left running could not be ended by
        // typing, and the shortcuts would stay paused.
        window.hide();
        QVERIFY(!recorder.recording());
        QVERIFY(!f_->hotKeyCenter().isPaused());
    }

    void obsRowSavesAndReconnects() {
        test::FakeOBSServer server;
        // Set before anything connects, so that the first connection already has to give a
        // password.
        server.requireAuthentication = true;
        QVERIFY(server.listen());
        // The port is read after listen, once the server has one, and stored before the monitor
        // starts to look for it.
        f_->defaults().setValue("obsPort", qint64{server.port()});
        f_->workspace().setRunningApplications(
            {{4242, QStringLiteral("com.obsproject.obs-studio"), std::nullopt}});
        Keychain(f_->secrets()).write("wrong", Keychain::obsAccount);
        pane_->setSelection("stream");  // waits for OBS: the monitor watches
        ObsPasswordModel& row = *editor().obs();
        // appear loads the saved password into the field, which is why the keychain was filled
        // before it.
        row.appear();
        QCOMPARE(row.password(), QString("wrong"));
        f_->controller().obs().reconnect();
        // The answer comes over a real socket, so the status has to be waited for with the event
        // loop running.
        QTRY_COMPARE(row.statusText(), QString("OBS didn’t accept the password."));

        row.setPassword("");
        row.save();
        // The keychain has no entry after this save. The status then asks for a password, which is
        // a different text from the one for a refused password.
        QCOMPARE(Keychain(f_->secrets()).read(Keychain::obsAccount), std::nullopt);
        QTRY_COMPARE(row.statusText(), QString("OBS asks for a WebSocket password."));

        row.setPassword(test::FakeOBSServer::password);
        // save both stores the password and connects again; no reconnect is called here.
        row.save();  // what Return in the field does
        QTRY_COMPARE(row.statusText(), QString("Connected to OBS."));
        row.setPassword("typed, not saved");
        // Text that was typed but not saved is dropped when the row appears again, and the saved
        // password takes its place.
        row.appear();
        QCOMPARE(row.password(), test::FakeOBSServer::password);
    }

    void focusHelpGivesTheTwoAddresses() {
        pane_->setSelection("focus");
        editor().openFocusHelp();
        FocusHelpModel& help = *editor().focusHelp();
        QCOMPARE(help.title(), QString("Turn “Focus” on with a Focus"));
        // The key is made by the fixture's system, so the addresses are put together from it and
        // not written out. Both carry the same key.
        const QString key = f_->linkKey();
        QCOMPARE(help.onAddress(), "larkspindle://scene/focus/on?key=" + key);
        QCOMPARE(help.offAddress(), "larkspindle://scene/focus/off?key=" + key);
        help.copy(help.offAddress());
        QCOMPARE(QGuiApplication::clipboard()->text(), help.offAddress());
        QVERIFY(help.canOpenShortcutSettings());
        help.openShortcutSettings();
        // The simulated system counts the openings, so this also shows that one call opens the
        // settings once.
        QCOMPARE(f_->focus().shortcutSettingsOpened(), 1);
        // Closing resets the editor's help model to null, so the reference taken above must not be
        // used after this.
        editor().closeFocusHelp();
        QVERIFY(!editor().focusHelp());
    }
};

// Runs the tests in a GUI application, which the clipboard and the Quick window need; its event
// loop also serves the waits for the server.
QTEST_MAIN(TestScenesPaneModels)
#include "tst_scenespanemodels.moc"
