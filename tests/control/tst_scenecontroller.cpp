// Which scene is in force, and why: calls, OBS, schedules, Focus URLs, shortcuts and the
// user's own choices, on the simulated platform with a manual clock.
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "SceneFixture.h"

using namespace lk;
using namespace std::chrono_literals;

namespace {

// Ids of built-in scenes, as used in stored data and links. They differ from the names shown to
// the user: the scene with the id "call" is named "In a call".
const QString callID = "call";
const QString focusID = "focus";
const QString streamID = "stream";

// Monday 5 January 2026 at the given local time.
QDateTime monday(int hour, int minute, int second = 0) {
    // The weekday matters, because the schedule tests use a workday schedule and go on into the
    // Tuesday. A QDateTime made from a date and a time is in local time.
    return QDateTime(QDate(2026, 1, 5), QTime(hour, minute, second));
}

}  // namespace

// Each test drives the simulated system through the fixture (a call, OBS, the clock, a key press)
// or the controller directly, then checks the outcome with expectInForce. Time moves only when a
// test or one of the fixture's gestures advances the clock, so nothing here waits for real time.
class TestSceneController : public QObject {
    Q_OBJECT

    std::unique_ptr<SceneFixture> f_;

    // Looked up on each use and not kept, because several tests replace the fixture that init()
    // made.
    SceneController& controller() { return f_->controller(); }
    // Reduces the store's active scene to its id, empty if there is none, so that it compares
    // directly with the controller's activeID().
    std::optional<QString> storeScene() const {
        const auto active = f_->store().activeScene();
        return active ? std::optional(active->id) : std::nullopt;
    }
    // The controller's and the store's view of the scene in force agree, and are `id`.
    void expectInForce(std::optional<QString> id, bool automatic) {
        // A failing QCOMPARE returns from this helper only; the calling test carries on with its
        // next line. With no scene in force, automatic is expected to be false.
        QCOMPARE(controller().activeID(), id);
        QCOMPARE(storeScene(), id);
        QCOMPARE(controller().activeIsAutomatic(), automatic);
    }
    QString url(const QString& path, std::optional<QString> key = {}) {
        // value_or() evaluates its argument even when a key was given, so building any URL asks
        // the controller for its link key, and makes it if there is none. The path goes in as it
        // is; a name with spaces has to be percent-encoded by the caller.
        return "larkspindle://scene/" + path + "?key=" + key.value_or(f_->linkKey());
    }
    // A Focus change, through its URL or through the desktop's Do Not Disturb.
    void setFocus(bool useUrls, bool on) {
        if (useUrls) {
            controller().handle(url(on ? "focus/on" : "focus/off"));
        } else {
            f_->focus().setDoNotDisturb(on);
        }
    }

private slots:
    // Qt calls this before each test and each data row, so no scene, key or clock time carries
    // over. The start at 8:00 is an hour before the workday schedule begins.
    void init() { f_ = std::make_unique<SceneFixture>(monday(8, 0)); }
    void cleanup() { f_.reset(); }

    void startsWithNothingInForceAndTheBuiltInScenes() {
        QCOMPARE(controller().scenes(), SoundScene::defaults());
        expectInForce(std::nullopt, false);
        // Reading writes nothing back.
        QVERIFY(!f_->defaults().writes().contains(SceneController::scenesKey));
    }

    void callTurnsInACallOnAndOff() {
        // Starting or ending a call also advances the clock by 2001 ms, so that the store's
        // refresh notices the microphone before the check.
        f_->startCall();
        expectInForce(callID, true);
        f_->endCall();
        expectInForce(std::nullopt, false);
    }

    void callGoingOnAtStartUpTurnsInACallOn() {
        // The function runs before the store and the controller exist, so the call is already
        // going on when they first look. No refresh is needed for the scene to be in force.
        f_ = std::make_unique<SceneFixture>(monday(8, 0), [](SceneFixture& fixture) {
            fixture.audio().setUsingInput(
                fixture.audio().addProcess(501, QStringLiteral("us.zoom.xos"), true), true);
        });
        expectInForce(callID, true);
    }

    void turnedOffDuringACallStaysOffUntilTheNextCall() {
        f_->startCall();
        controller().toggle(callID);
        expectInForce(std::nullopt, false);
        // The call still goes on during these 3 minutes, so its trigger still holds at each
        // minute's tick. The scene stays off only because the controller remembers that the user
        // turned it off.
        f_->clock().advance(3min);
        expectInForce(std::nullopt, false);
        // The end of the call clears that memory; the next call counts as a new one.
        f_->endCall();
        f_->startCall();
        expectInForce(callID, true);
    }

    void manualSceneBlocksAutomaticOnesAndDismissesThemWhenTurnedOff() {
        controller().toggle(focusID);
        expectInForce(focusID, false);
        f_->startCall();
        expectInForce(focusID, false);
        // The call scene has been wanted since the call began. Turning off the manual scene
        // dismisses it too, so it does not jump in at the moment the user asks for nothing.
        controller().toggle(focusID);
        expectInForce(std::nullopt, false);
        f_->clock().advance(2min);
        expectInForce(std::nullopt, false);
        f_->endCall();
        f_->startCall();
        expectInForce(callID, true);
    }

    void listOrderDecidesAndTheLaterTakesOverInTheSameStep() {
        f_->setObsLive(true);
        expectInForce(streamID, true);
        // OBS went live first, but the call scene comes before the stream scene in the list, and
        // the list order decides, not the order of events.
        f_->startCall();
        expectInForce(callID, true);
        // Made only now, so that it counts just the change at the end of the call. A single signal
        // means the controller went straight from one scene to the other, without a moment of
        // nothing in between.
        QSignalSpy changed(&controller(), &SceneController::activeIDChanged);
        f_->endCall();
        expectInForce(streamID, true);
        QCOMPARE(changed.size(), 1);
        f_->setObsLive(false);
        expectInForce(std::nullopt, false);
    }

    void scheduleTurnsOnJustAfterTheMinuteAndOffAtItsEnd() {
        // addScene() returns a copy. The schedule set on it has no effect until update() hands it
        // back, and isOn must be set as well.
        SoundScene work = controller().addScene();
        work.schedule = SceneSchedule::workdays();
        work.schedule->isOn = true;
        controller().update(work);
        f_->clock().advance(60min);  // 9:00:00.0; ticks land 0.2 s after each minute
        expectInForce(std::nullopt, false);
        f_->clock().advance(199ms);
        expectInForce(std::nullopt, false);
        f_->clock().advance(1ms);
        expectInForce(work.id, true);

        // Turned off at 10:00 it stays off for the day and comes back the next weekday.
        f_->clock().advance(60min - 200ms);
        // The clock stands at 10:00:00.0 here: 9:00:00.2 plus an hour less 200 ms. The later steps
        // count from this point.
        controller().toggle(work.id);
        expectInForce(std::nullopt, false);
        // Now 16:59, with the schedule still calling for the scene, which stays off because it was
        // turned off by hand today.
        f_->clock().advance(6h + 59min);
        expectInForce(std::nullopt, false);
        f_->clock().advance(1min + 200ms);  // 17:00:00.2: no longer called for
        expectInForce(std::nullopt, false);
        // The schedule stopped calling for the scene at 17:00, which also ended the dismissal, so
        // the next morning's tick turns it on again.
        f_->clock().advance(16h);  // Tuesday 9:00:00.2
        expectInForce(work.id, true);
        f_->clock().advance(8h);
        expectInForce(std::nullopt, false);
    }

    void wakeAfterSleepingThroughTheStartTurnsTheScheduleOn() {
        SoundScene work = controller().addScene();
        work.schedule = SceneSchedule::workdays();
        work.schedule->isOn = true;
        controller().update(work);
        expectInForce(std::nullopt, false);
        // Asleep: the wall clock moves, the monotonic one does not.
        f_->clock().setWallTime(monday(9, 30, 10));
        // Setting the wall time runs no timer, so the controller has not yet noticed that 9:00
        // went by.
        expectInForce(std::nullopt, false);
        // Waking makes the controller look at the schedule at once. The clock is not advanced, so
        // no minute tick can be what turns the scene on.
        f_->workspace().wake();
        expectInForce(work.id, true);
    }

    void focusUrlsTurnFocusOnAndOffByName_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("name") << "Focus";
        QTest::newRow("name in other case") << "fOCUS";
        QTest::newRow("id") << "focus";
    }
    void focusUrlsTurnFocusOnAndOffByName() {
        QFETCH(QString, name);
        // Names, ids and actions match without regard to case. The scene counts as automatic
        // although a URL turned it on, because a Focus URL acts as the trigger and not as the
        // user's own choice.
        controller().handle(url(name + "/on"));
        expectInForce(focusID, true);
        controller().handle(url(name + "/OFF"));
        expectInForce(std::nullopt, false);
    }

    // Do Not Disturb is the desktop's Focus: the same effects as the two URLs, by hand or not.
    void doNotDisturbActsAsTheFocusUrls_data() {
        QTest::addColumn<QString>("byHand");  // scene turned on by hand first, if any
        QTest::addColumn<bool>("useUrls");
        QTest::addColumn<std::optional<QString>>("duringFocus");
        QTest::addColumn<std::optional<QString>>("afterFocus");
        const std::optional<QString> none;
        // Runs the same three cases through both ways, six rows in all, so any difference between
        // the URLs and Do Not Disturb fails a row that names the way used.
        for (const bool urls : {false, true}) {
            const char* how = urls ? "URLs" : "Do Not Disturb";
            QTest::addRow("%s: Focus comes and goes", how)
                << QString() << urls << std::optional(focusID) << none;
            QTest::addRow("%s: off ends Focus on by hand", how)
                << focusID << urls << std::optional(focusID) << none;
            QTest::addRow("%s: another scene on by hand stays", how)
                << callID << urls << std::optional(callID) << std::optional(callID);
        }
    }
    void doNotDisturbActsAsTheFocusUrls() {
        QFETCH(QString, byHand);
        QFETCH(bool, useUrls);
        QFETCH(std::optional<QString>, duringFocus);
        QFETCH(std::optional<QString>, afterFocus);
        if (!byHand.isEmpty()) {
            controller().toggle(byHand);
        }
        const bool manual = !byHand.isEmpty();
        setFocus(useUrls, true);
        // A scene chosen by hand stays a manual one when Focus comes on, even if it is the Focus
        // scene itself.
        expectInForce(duringFocus, !manual);
        setFocus(useUrls, false);
        // Automatic is false in every row: either nothing is left in force, or the call scene that
        // was turned on by hand.
        expectInForce(afterFocus, false);
    }

    void doNotDisturbAtStartUpTurnsFocusOn() {
        f_ = std::make_unique<SceneFixture>(
            monday(8, 0), [](SceneFixture& fixture) { fixture.focus().setDoNotDisturb(true); });
        expectInForce(focusID, true);
    }

    void urlsWithoutTheRightKeyOrFormDoNothing_data() {
        QTest::addColumn<QString>("text");
        // KEY stands in for the real key, which the test puts in later: Qt fills this table before
        // init() has made a fixture to ask for one.
        const QString key = "?key=KEY";
        QTest::newRow("wrong key") << "larkspindle://scene/call/on?key=0123";
        QTest::newRow("key almost right") << "larkspindle://scene/call/on?key=KEY0";
        QTest::newRow("no key") << "larkspindle://scene/call/on";
        QTest::newRow("key without value") << "larkspindle://scene/call/on?key";
        QTest::newRow("other item named like the key") << "larkspindle://scene/call/on?Key=KEY";
        // The right key is present, but second. Taking any matching item instead of the first
        // would let this URL through.
        QTest::newRow("first key item wins") << "larkspindle://scene/call/on?key=x&key=KEY";
        QTest::newRow("host scenes") << "larkspindle://scenes/call/on" + key;
        QTest::newRow("host in capitals") << "larkspindle://SCENE/call/on" + key;
        QTest::newRow("other scheme") << "https://scene/call/on" + key;
        QTest::newRow("no path") << "larkspindle://scene/" + key;
        QTest::newRow("no scene of that name") << "larkspindle://scene/meeting/on" + key;
        QTest::newRow("not a URL") << "larkspindle://scene/call/on?key=KEY%zz";
    }
    void urlsWithoutTheRightKeyOrFormDoNothing() {
        QFETCH(QString, text);
        const QString key = f_->linkKey();
        // The replacement is case-sensitive, so it leaves the item names "key" and "Key" alone.
        // The "almost right" row becomes the real key with a 0 added.
        controller().handle(text.replace("KEY", key));
        expectInForce(std::nullopt, false);
        // Checks more than the scene in force: a refused URL must not leave a scene waiting to
        // come on later either.
        QCOMPARE(controller().wantedScenes(), QList<SoundScene>{});
    }

    void callUrlTogglesAndOnTurnsOnByHand() {
        // A URL without an action toggles, and does so as the user's own choice, hence not
        // automatic.
        controller().handle(url("call"));
        expectInForce(callID, false);
        controller().handle(url("call"));
        expectInForce(std::nullopt, false);
        controller().handle(url("call/ON"));
        expectInForce(callID, false);
        // "on" is not a toggle: repeated, it leaves the scene on.
        controller().handle(url("call/on"));
        expectInForce(callID, false);
        // Empty parts of the path are passed over, so the extra slashes do not shift the name or
        // the action.
        controller().handle(url("/call//off"));
        expectInForce(std::nullopt, false);
        controller().handle(url("In%20a%20call/on"));
        expectInForce(callID, false);
        // Schemes compare case-insensitively; the host does not.
        QVERIFY(controller().handle(url("call/off").replace("larkspindle:", "LarkSpindle:")));
        expectInForce(std::nullopt, false);
    }

    void handleTellsWhetherTheUrlWasUsed_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("wrongKey");
        QTest::addColumn<bool>("used");
        QTest::newRow("a scene command") << "focus/off" << false << true;
        // The return value tells whether the URL was accepted, not whether its action was a known
        // one.
        QTest::newRow("an unknown action toggles") << "focus/maybe" << false << true;
        QTest::newRow("wrong key") << "focus/on" << true << false;
        QTest::newRow("no such scene") << "party/on" << false << false;
    }
    void handleTellsWhetherTheUrlWasUsed() {
        QFETCH(QString, path);
        QFETCH(bool, wrongKey);
        QFETCH(bool, used);
        QCOMPARE(controller().handle(wrongKey ? url(path, "nope") : url(path)), used);
    }

    void offDoesNotEndASceneInForceBecauseOfACall() {
        f_->startCall();
        // "off" ends a scene that was turned on by hand, but here the call still calls for it.
        // Ending that takes a toggle, as in the test of a scene turned off during a call.
        controller().handle(url("call/off"));
        expectInForce(callID, true);
    }

    void addSceneTakesTheFirstFreeSymbolElseStar() {
        QSignalSpy changed(&controller(), &SceneController::scenesChanged);
        SoundScene added = controller().addScene();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(toString(added.symbol), QString("star"));
        QCOMPARE(added.name, QString("New Scene"));
        // A UUID in text form with hyphens and without braces has 36 characters; the next line
        // requires lower case.
        QCOMPARE(added.id.size(), 36);
        QCOMPARE(added.id, added.id.toLower());
        QCOMPARE(controller().scenes().last(), added);
        // The stored list equals the one in memory straight after the call, so a new scene is
        // saved without a separate step.
        QCOMPARE(SceneCoding::read(f_->defaults().value(SceneController::scenesKey)),
                 controller().scenes());
        // Each new scene takes up a symbol, so the next one gets the following free one. When
        // star, headphones, book and gamecontroller are all in use, the fifth scene falls back to
        // star.
        QCOMPARE(toString(controller().addScene().symbol), QString("headphones"));
        QCOMPARE(toString(controller().addScene().symbol), QString("book"));
        QCOMPARE(toString(controller().addScene().symbol), QString("gamecontroller"));
        QCOMPARE(toString(controller().addScene().symbol), QString("star"));
        QVERIFY(controller().addScene().id != added.id);
    }

    void removingTheSceneInForceTurnsItOffFirst() {
        f_->startCall();
        // A choice by hand replaces the automatic call scene, which stays wanted in the background
        // as the call goes on.
        controller().toggle(focusID);
        controller().remove(focusID);
        expectInForce(std::nullopt, false);
        QVERIFY(!controller().scene(focusID));
        // "In a call" was called for at that moment: dismissed, not turned on.
        f_->clock().advance(1min);
        expectInForce(std::nullopt, false);
        const auto stored = SceneCoding::decode(f_->defaults().value("scenes").toByteArray());
        // Has to come first, since the check below dereferences the decoded list, which is empty
        // if decoding failed.
        QVERIFY(stored);
        QVERIFY(std::none_of(stored->begin(), stored->end(),
                             [](const SoundScene& s) { return s.id == focusID; }));
    }

    void triggerEditedAwayWhileInForceTurnsItOff() {
        f_->startCall();
        SoundScene call = *controller().scene(callID);
        call.trigger = SceneTrigger::none;
        // The call is still going on, but the scene no longer listens for calls, so the controller
        // has to end it on the edit itself, with no event from outside.
        controller().update(call);
        expectInForce(std::nullopt, false);
        QCOMPARE(toString(controller().scene(callID)->trigger), QString("none"));
    }

    void editingWithoutChangeNotifiesNothing() {
        QSignalSpy scenes(&controller(), &SceneController::scenesChanged);
        QSignalSpy active(&controller(), &SceneController::activeIDChanged);
        controller().update(*controller().scene(focusID));
        // An id the controller does not know is ignored by both update() and toggle(); update()
        // does not add it as a new scene.
        SoundScene unknown;
        unknown.id = "nobody";
        controller().update(unknown);
        controller().toggle("nobody");
        QCOMPARE(scenes.size(), 0);
        QCOMPARE(active.size(), 0);
        controller().toggle(focusID);
        controller().handle(url("focus/on"));  // already on by hand: only a Focus trigger
        QCOMPARE(active.size(), 1);
    }

    void unmuteAllEndsTheSceneAndDismissesWantedOnes() {
        f_->startCall();
        f_->store().unmuteAll();
        // unmuteAll() changes the store alone. Here the controller takes over the change and
        // treats it as the user ending the scene, so the call that still goes on does not bring it
        // back a minute later.
        controller().syncWithAudio();
        expectInForce(std::nullopt, false);
        f_->clock().advance(1min);
        expectInForce(std::nullopt, false);
    }

    void shortcutsToggleScenes() {
        f_->pressShortcut(19, KeyCombo::control | KeyCombo::option);
        expectInForce(focusID, false);
        f_->pressShortcut(19, KeyCombo::control | KeyCombo::option);
        expectInForce(std::nullopt, false);
        // Pressing a shortcut leaves the registrations as they are: three.
        QCOMPARE(f_->hotKeys().grabs().size(), 3);

        // An edit re-registers: the new shortcut works, the old one no longer does.
        SoundScene focus = *controller().scene(focusID);
        focus.shortcut = KeyCombo{40, KeyCombo::command, "K"};
        controller().update(focus);
        // Still three after the edit. The old combination was released when the new one was
        // registered; otherwise there would be four.
        QCOMPARE(f_->hotKeys().grabs().size(), 3);
        f_->pressShortcut(19, KeyCombo::control | KeyCombo::option);
        expectInForce(std::nullopt, false);
        f_->pressShortcut(40, KeyCombo::command);
        expectInForce(focusID, false);
    }

    void obsMonitorRunsOnlyWhileASceneWaitsForIt() {
        // The built-in stream scene waits for OBS, so the monitor is running from the start.
        // Taking away that one trigger is enough to stop it.
        QVERIFY(controller().obs().status() != OBSMonitor::Status::off);
        SoundScene stream = *controller().scene(streamID);
        stream.trigger = SceneTrigger::none;
        controller().update(stream);
        QCOMPARE(controller().obs().status(), OBSMonitor::Status::off);
    }

    void linkKeyIsMadeOnceAndKept() {
        const QString link = controller().link(*controller().scene(callID), "on");
        QVERIFY(link.startsWith("larkspindle://scene/call/on?key="));
        // The 4 is the length of "key=", so what is left is the key alone: 32 lower-case hex
        // digits, or 128 bits.
        const QString key = link.mid(link.indexOf("key=") + 4);
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(key).hasMatch());
        QCOMPARE(f_->secrets().itemCount(), 1);
        // A link for another scene and action carries the same key, so links already handed out
        // stay valid when new ones are made.
        QCOMPARE(controller().link(*controller().scene(focusID), "off"),
                 "larkspindle://scene/focus/off?key=" + key);
        controller().handle(link);
        expectInForce(callID, false);
    }

    void linkKeyMovesOnceFromTheDefaultsToThePasswordStore() {
        f_ = std::make_unique<SceneFixture>(monday(8, 0), [](SceneFixture& fixture) {
            // Stored before the controller is made, as a key left over from an earlier run would
            // be.
            fixture.defaults().setValue("linkKey", QString("old-key"));
        });
        controller().handle(url("call/on", "old-key"));
        expectInForce(callID, false);
        // The key leaves the defaults once the password store has it, so that it is kept in one
        // place only.
        QVERIFY(!f_->defaults().contains("linkKey"));
        QCOMPARE(Keychain(f_->secrets()).read(Keychain::linkKeyAccount), QString("old-key"));
    }

    void keyMadeWhileThePasswordStoreFailsLastsTheRun_data() {
        QTest::addColumn<bool>("withOldKey");
        QTest::newRow("made") << false;
        QTest::newRow("migrated, kept in the defaults") << true;
    }
    void keyMadeWhileThePasswordStoreFailsLastsTheRun() {
        QFETCH(bool, withOldKey);
        f_ = std::make_unique<SceneFixture>(monday(8, 0), [&](SceneFixture& fixture) {
            fixture.secrets().setFailing(true);
            if (withOldKey) {
                fixture.defaults().setValue("linkKey", QString("old-key"));
            }
        });
        const QString link = controller().link(*controller().scene(callID), "on");
        // The password store refuses the key, so the controller has to hold it in memory. Making a
        // new one for each link would break the link handed out just before.
        QCOMPARE(controller().link(*controller().scene(callID), "on"), link);
        controller().handle(link);
        expectInForce(callID, false);
        // A key the store could not take is not dropped from the defaults.
        QCOMPARE(f_->defaults().contains("linkKey"), withOldKey);
        if (withOldKey) {
            QVERIFY(link.endsWith("key=old-key"));
        }

        // Once the store works again, the key of this run is the one it keeps.
        f_->secrets().setFailing(false);
        // Asking for a link is also what tries the password store again. The key must not change
        // here, or links made during the failure would stop working.
        QCOMPARE(controller().link(*controller().scene(callID), "on"), link);
        QCOMPARE(Keychain(f_->secrets()).read(Keychain::linkKeyAccount),
                 link.mid(link.indexOf("key=") + 4));
        // Only now that the store has taken the key may the copy in the defaults go.
        QVERIFY(!f_->defaults().contains("linkKey"));
    }

    void unreadableStoredScenesGiveBuiltInsAndStayUntilTheNextWrite() {
        const QByteArray broken = R"([{"id":"x","name":"X","symbol":"star","keep":[],)"
                                  R"("others":"muted","trigger":"meeting","showInMenuBar":true}])";
        f_ = std::make_unique<SceneFixture>(monday(8, 0), [&](SceneFixture& fixture) {
            fixture.defaults().setValue("scenes", broken);
        });
        QCOMPARE(controller().scenes(), SoundScene::defaults());
        // Reading leaves the stored bytes untouched, so falling back to the built-in scenes does
        // not by itself destroy what was saved.
        QCOMPARE(f_->defaults().value("scenes").toByteArray(), broken);
        // The first edit saves the whole list, built-in scenes included, and thereby replaces the
        // unreadable value.
        controller().addScene();
        QCOMPARE(SceneCoding::read(f_->defaults().value("scenes")), controller().scenes());
    }
};

QTEST_GUILESS_MAIN(TestSceneController)
#include "tst_scenecontroller.moc"
