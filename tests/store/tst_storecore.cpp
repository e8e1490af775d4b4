/*
 * Drives a whole AudioStore through a StoreRig, with simulated audio hardware, workspace, settings
 * and clock, and checks that it reads and saves choices, refreshes, signals changes, and builds
 * and drops taps. A typical test prepares the rig, calls makeStore(), triggers an event and
 * compares the store's values with what the simulated hardware holds. Spies are attached after
 * makeStore(), so signals from construction are not counted. Time is moved by hand through
 * rig.clock, which makes waits such as the two-second poll exact. QSignalSpy watches single
 * signals, AllSignals the whole set where an unexpected one matters.
 */
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <vector>

#include "StoreRig.h"

using namespace std::chrono_literals;

namespace lk {

namespace {

// One spy per signal of the store; counts what fired since the last reset.
class AllSignals {
public:
    // Starting at methodOffset() leaves out what the store inherits, such as QObject's
    // destroyed(). Signals are found through the meta-object, so a signal added to the store later
    // is watched without a change here.
    explicit AllSignals(AudioStore* store) {
        const QMetaObject* meta = store->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal) {
                spies_.push_back(std::make_unique<QSignalSpy>(store, method));
                names_.append(QString::fromLatin1(method.name()));
            }
        }
    }
    // Names come in the order in which the store declares its signals, each one once however often
    // it fired. Expected lists have to follow that declaration order and not the order of
    // emission.
    QStringList fired() const {
        QStringList result;
        for (std::size_t i = 0; i < spies_.size(); ++i) {
            if (spies_[i]->count() > 0) {
                result.append(names_[qsizetype(i)]);
            }
        }
        return result;
    }
    // The number of signals being watched, not the number of emissions.
    int count() const { return int(spies_.size()); }

private:
    // QSignalSpy cannot be copied, so the vector holds pointers. spies_ and names_ run in
    // parallel: entry i of one belongs to entry i of the other.
    std::vector<std::unique_ptr<QSignalSpy>> spies_;
    QStringList names_;
};

// The store keeps muted keys as a set, so the comparison must not depend on their order.
QSet<QString> keySet(const QStringList& keys) {
    return QSet<QString>(keys.begin(), keys.end());
}

}  // namespace

class TestStoreCore : public QObject {
    Q_OBJECT
private slots:
    // The first three columns are raw stored values, where an invalid QVariant means the key is
    // absent; the last three are what the store should make of them. One wrong entry discards its
    // whole collection, and the store starts with none instead of a part.
    void storedChoicesAreRead_data() {
        QTest::addColumn<QVariant>("muted");
        QTest::addColumn<QVariant>("volumes");
        QTest::addColumn<QVariant>("paths");
        QTest::addColumn<QStringList>("mutedKeys");
        QTest::addColumn<QVariantMap>("volumeMap");
        QTest::addColumn<QStringList>("extraPaths");
        // An integer is a valid volume: the stored qint64 0 is expected back as 0.0.
        const QVariantMap good{{"a", 0.5}, {"b", qint64(0)}};
        QTest::newRow("nothing stored") << QVariant() << QVariant() << QVariant() << QStringList{}
                                        << QVariantMap{} << QStringList{};
        QTest::newRow("well formed")
            << QVariant(QVariantList{"a", "system:Notifications"}) << QVariant(good)
            << QVariant(QVariantList{"/opt/X.app"}) << QStringList{"a", "system:Notifications"}
            << QVariantMap{{"a", 0.5}, {"b", 0.0}} << QStringList{"/opt/X.app"};
        // The sound entry "a" is lost along with the number beside it.
        QTest::newRow("muted holding a number reads as no keys")
            << QVariant(QVariantList{"a", 3}) << QVariant() << QVariant() << QStringList{}
            << QVariantMap{} << QStringList{};
        QTest::newRow("muted that is a string reads as no keys")
            << QVariant("a") << QVariant() << QVariant() << QStringList{} << QVariantMap{}
            << QStringList{};
        // QVariant would gladly convert the string "0.3" to a number, so the stored type has to be
        // checked and not just the success of a conversion. The valid 0.5 for "a" goes too.
        QTest::newRow("one string volume drops every volume")
            << QVariant() << QVariant(QVariantMap{{"a", 0.5}, {"b", "0.3"}}) << QVariant()
            << QStringList{} << QVariantMap{} << QStringList{};
        // QVariant converts true to 1.0, so without a check of the type this would pass as full
        // volume.
        QTest::newRow("a bool is no number")
            << QVariant() << QVariant(QVariantMap{{"a", true}}) << QVariant() << QStringList{}
            << QVariantMap{} << QStringList{};
        QTest::newRow("volumes that are an array")
            << QVariant() << QVariant(QVariantList{0.5}) << QVariant() << QStringList{}
            << QVariantMap{} << QStringList{};
        QTest::newRow("paths holding a dictionary")
            << QVariant() << QVariant() << QVariant(QVariantList{QVariantMap{}}) << QStringList{}
            << QVariantMap{} << QStringList{};
    }
    void storedChoicesAreRead() {
        QFETCH(QVariant, muted);
        QFETCH(QVariant, volumes);
        QFETCH(QVariant, paths);
        QFETCH(QStringList, mutedKeys);
        QFETCH(QVariantMap, volumeMap);
        QFETCH(QStringList, extraPaths);
        StoreRig rig;
        for (const auto& [key, value] : {std::pair{"muted", muted}, std::pair{"volumes", volumes},
                                         std::pair{"customAppPaths", paths}}) {
            // An invalid value is skipped, which leaves the key truly absent instead of stored as
            // empty.
            if (value.isValid()) {
                rig.defaults.setValue(key, value);
            }
        }
        auto store = rig.makeStore();
        QCOMPARE(store->muted(), keySet(mutedKeys));
        QVariantMap got;
        for (auto it = store->volumes().begin(); it != store->volumes().end(); ++it) {
            got.insert(it.key(), *it);
        }
        QCOMPARE(got, volumeMap);
        QCOMPARE(store->customAppPaths(), extraPaths);
        // A key without a stored choice is unmuted at full volume. This is checked for every row,
        // so malformed data must not disturb the default either.
        QCOMPARE(store->effective("never.set"), (Setting{false, 1.0}));
    }

    // The bundle is known to the catalog but was not added with rig.install(), so the store finds
    // it through the stored path.
    void extraPathsAreScanned() {
        StoreRig rig;
        rig.catalog.setBundle("/opt/Extra.app", "org.example.Extra");
        rig.defaults.setValue("customAppPaths", QVariantList{"/opt/Extra.app"});
        auto store = rig.makeStore();
        QCOMPARE(store->installed().size(), 1);
        QCOMPARE(store->apps().first().url, std::optional(QUrl::fromLocalFile("/opt/Extra.app")));
    }

    void saveWritesMutedThenVolumes() {
        StoreRig rig;
        rig.install("org.example.Player", "Player");
        auto store = rig.makeStore();
        // Forgets the writes made so far, so the list below holds those of apply() alone.
        rig.defaults.clearWrites();
        store->apply({true, 0.4}, "org.example.Player");
        // One apply() writes both keys, muted first, even when just one of the two values differs
        // from before.
        QCOMPARE(rig.defaults.writes(), (QStringList{"muted", "volumes"}));
        QCOMPARE(rig.defaults.value("muted"), QVariant(QVariantList{"org.example.Player"}));
        QCOMPARE(rig.defaults.value("volumes"), QVariant(QVariantMap{{"org.example.Player", 0.4}}));
        store->apply({false, 1.0}, "org.example.Player");  // full volume is stored too
        QCOMPARE(rig.defaults.value("muted"), QVariant(QVariantList{}));
        QCOMPARE(rig.defaults.value("volumes"), QVariant(QVariantMap{{"org.example.Player", 1.0}}));
        // A second store reads back what the first one saved.
        store->apply({true, 0.25}, "org.example.Player");
        // The first store is still alive, so its choices must already be in the settings after
        // apply() and not wait for its destruction.
        auto again = rig.makeStore();
        QCOMPARE(again->effective("org.example.Player"), (Setting{true, 0.25}));
    }

    // A refresh that finds the same system must emit no signal and make no tap. The setup covers a
    // stored mute, a stored volume, a scene, a global tap and a call, so that there is plenty a
    // refresh could needlessly rebuild.
    void unchangedSystemRedrawsNothing() {
        StoreRig rig;
        rig.install("org.example.Player", "Player");
        rig.install("us.zoom.xos", "zoom.us");
        rig.audio.addProcess(101, "org.example.Player", true);
        rig.audio.addProcess(102, "us.zoom.xos", true, true);
        rig.audio.addProcess(103, "dunst", false);
        rig.defaults.setValue("muted", QVariantList{"org.example.Player"});
        rig.defaults.setValue("volumes", QVariantMap{{"system:Notifications", 0.1}});
        auto store = rig.makeStore();
        store->activate(StoreRig::scene("s", OthersRule::lowered, {{"us.zoom.xos", 0.8}}));
        QCOMPARE(int(store->taps().size()), 2);
        QVERIFY(store->globalTap());
        QVERIFY(store->callActive());
        // Counted separately from the signals, because a tap replaced by an equal one could go
        // unnoticed in the store's values.
        const auto callsBefore = rig.audio.callsOf(SimAudioHardware::Op::createTap).size();

        AllSignals spies(store.get());
        // Guards the empty result below: with no signals found, fired() would be empty whatever
        // the store did.
        QVERIFY(spies.count() >= 17);
        store->refresh();
        store->refresh();
        rig.clock.advance(4s);  // two poller refreshes
        QCOMPARE(spies.fired(), QStringList{});
        QCOMPARE(rig.audio.callsOf(SimAudioHardware::Op::createTap).size(), callsBefore);
    }

    // apply() reports both tables as changed on every call, even for a repeated choice. The
    // derived canUnmuteAll() is compared first, so it signals for the first mute and stays quiet
    // for the second.
    void inPlaceChangesAlwaysNotify() {
        StoreRig rig;
        auto store = rig.makeStore();
        QSignalSpy muted(store.get(), &AudioStore::mutedChanged);
        QSignalSpy volumes(store.get(), &AudioStore::volumesChanged);
        QSignalSpy canUnmute(store.get(), &AudioStore::canUnmuteAllChanged);
        store->apply({true, 1.0}, "a");
        store->apply({true, 1.0}, "a");
        QCOMPARE(muted.count(), 2);
        QCOMPARE(volumes.count(), 2);
        QCOMPARE(canUnmute.count(), 1);  // derived values change once
    }

    // Emptying a table in place always notifies; assigning an empty value notifies only when
    // something was there.
    void emptyingNotifiesByItsKind_data() {
        QTest::addColumn<bool>("muted");     // the user muted the app beforehand
        QTest::addColumn<bool>("scene");     // a scene is active
        QTest::addColumn<bool>("override");  // the user changed the app during it
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("fired");
        // Listed in the order AllSignals::fired() returns, since the comparison is of lists and
        // not sets.
        const QStringList tapTables{"tapsChanged", "tapStartedChanged", "failedTapsChanged"};
        QTest::newRow("waking with no taps still empties every tap table")
            << false << false << false << "wake" << tapTables;
        // Waking empties three tap tables, but quitting touches just this one.
        QTest::newRow("quitting with no taps still empties the tap table")
            << false << false << false << "quit" << QStringList{"tapsChanged"};
        QTest::newRow("ending no scene leaves the empty overrides alone")
            << false << false << false << "deactivate" << QStringList{};
        QTest::newRow("ending a scene with overrides empties them")
            << false << true << true << "deactivate" << QStringList{"sceneOverridesChanged"};
        QTest::newRow("a new scene over no overrides leaves them alone")
            << false << true << false << "activate" << QStringList{};
        QTest::newRow("a new scene drops the overrides of the last one")
            << false << true << true << "activate" << QStringList{"sceneOverridesChanged"};
        // The scene is active without overrides, so neither the mutes nor the overrides have
        // anything to lose and both signals stay quiet.
        QTest::newRow("unmuting all with nothing muted leaves the mutes alone")
            << false << true << false << "unmuteAll" << QStringList{};
        QTest::newRow("unmuting all clears the mutes")
            << true << false << false << "unmuteAll" << QStringList{"mutedChanged"};
    }
    void emptyingNotifiesByItsKind() {
        QFETCH(bool, muted);
        QFETCH(bool, scene);
        QFETCH(bool, override);
        QFETCH(QString, action);
        QFETCH(QStringList, fired);
        StoreRig rig;
        rig.install("org.a", "A");  // no process: no tap is ever made
        if (muted) {
            // Stored before the store exists, so that the mute is read at construction and not
            // made by an apply() of its own.
            rig.defaults.setValue("muted", QVariantList{"org.a"});
        }
        auto store = rig.makeStore();
        if (scene) {
            store->activate(StoreRig::scene("s", OthersRule::unchanged));
            if (override) {
                // During a scene this change becomes an override, the thing that ending or
                // replacing the scene has to clear.
                store->apply({false, 0.5}, "org.a");
            }
        }
        // Attached after all preparation, so activate() and apply() above do not count toward the
        // result.
        AllSignals spies(store.get());
        if (action == "wake") {
            rig.workspace.wake();
        } else if (action == "quit") {
            rig.workspace.quit();
        } else if (action == "activate") {
            store->activate(StoreRig::scene("t", OthersRule::unchanged));
        } else if (action == "deactivate") {
            store->deactivateScene();
        } else if (action == "unmuteAll") {
            store->unmuteAll();
        } else {
            // A mistyped action in a row fails here; otherwise it would do nothing and pass
            // wherever no signal is expected.
            QFAIL("unknown action");
        }
        const QStringList watched{"tapsChanged", "tapStartedChanged", "failedTapsChanged",
                                  "sceneOverridesChanged", "mutedChanged"};
        QStringList got = spies.fired();
        // Other signals, for instance those about the active scene, may fire as well and are
        // outside this test. Removing them keeps the order of the rest.
        got.removeIf([&](const QString& name) { return !watched.contains(name); });
        QCOMPARE(got, fired);
    }

    // Follows the derived values through a series of choices. org.a has an audio process and org.b
    // has none, which separates values that look at all choices from those that count running
    // apps.
    void derivedValues() {
        StoreRig rig;
        rig.install("org.a", "A");
        rig.install("org.b", "B");
        rig.audio.addProcess(101, "org.a", true);
        rig.audio.addProcess(103, "dunst", false);
        auto store = rig.makeStore();
        QSignalSpy quieting(store.get(), &AudioStore::isQuietingChanged);
        QCOMPARE(store->isQuieting(), false);
        // Half volume on an app that is not running already turns isQuieting() on. Nothing is
        // muted yet, so canUnmuteAll() stays false.
        store->apply({false, 0.5}, "org.b");  // not running: counts for quieting only
        QCOMPARE(store->isQuieting(), true);
        QCOMPARE(store->canUnmuteAll(), false);
        // org.b is now muted but not running, so the count of muted apps stays 0.
        store->apply({true, 0.5}, "org.b");
        QCOMPARE(store->mutedAppCount(), 0);
        store->apply({true, 1.0}, "org.a");
        store->apply({true, 1.0}, "system:Notifications");
        QCOMPARE(store->mutedAppCount(), 1);
        QCOMPARE(store->mutedSystemCount(), 1);
        QCOMPARE(store->canUnmuteAll(), true);
        // isQuieting() went from false to true once and stayed there through the three later
        // choices.
        QCOMPARE(quieting.count(), 1);
        // Reads the value by name through the property system. An undeclared property would give
        // an invalid QVariant, and so 0 instead of 1.
        QCOMPARE(store->property("mutedAppCount").toInt(), 1);
    }

    // An app whose id is not in the installed list causes a new scan; a listed one, or one without
    // an id, just causes a refresh.
    void launchOfUnlistedAppRescansListedDoesNot_data() {
        QTest::addColumn<QString>("launched");
        QTest::addColumn<bool>("rescan");
        QTest::newRow("unlisted app rescans") << "org.example.New" << true;
        QTest::newRow("listed app does not") << "org.example.Player" << false;
        QTest::newRow("app without an id does not") << "" << false;
    }
    void launchOfUnlistedAppRescansListedDoesNot() {
        QFETCH(QString, launched);
        QFETCH(bool, rescan);
        StoreRig rig;
        rig.install("org.example.Player", "Player");
        // The bundle exists from the start but lies where the first scan does not look:
        // installed() still has one entry in the rows without a rescan. The launch supplies the
        // path that leads to it.
        rig.catalog.setBundle("/Volumes/Disk/New.app", "org.example.New");
        auto store = rig.makeStore();
        // Construction has already read bundles, so only reads beyond this number point to a
        // rescan.
        const int reads = rig.catalog.bundleReads();
        QSignalSpy processes(store.get(), &AudioStore::processesChanged);
        const AudioObjectID p = rig.audio.addProcess(300, std::nullopt, true);
        // An empty string in the row stands for an app that reports no id.
        rig.workspace.launch({300, launched.isEmpty() ? std::nullopt : std::optional(launched),
                              launched == "org.example.New"
                                  ? std::optional<QString>("/Volumes/Disk/New.app")
                                  : std::nullopt});
        QCOMPARE(rig.catalog.bundleReads() > reads, rescan);
        QCOMPARE(store->installed().size(), rescan ? 2 : 1);
        QCOMPARE(processes.count(), 1);  // refreshed before the listener was delivered
        // The process is in the table at once although it has no id of its own, with no settle()
        // in between.
        QVERIFY(store->processKeys().contains(p));
    }

    // Playing starts without a notification, so the poll alone can notice it. At 1900 ms the row
    // is still silent, and at 2000 ms it plays.
    void pollerRefreshesEveryTwoSeconds() {
        StoreRig rig;
        rig.install("org.example.Player", "Player");
        const AudioObjectID p = rig.audio.addProcess(101, "org.example.Player", false);
        auto store = rig.makeStore();
        rig.audio.setPlaying(p, true);  // no listener for this one
        rig.clock.advance(1900ms);
        QCOMPARE(store->apps().first().isPlaying, false);
        rig.clock.advance(100ms);
        QCOMPARE(store->apps().first().isPlaying, true);
    }

    // The row is checked right after terminate(), with no time passing, so the poll cannot be what
    // updated it.
    void terminationRefreshes() {
        StoreRig rig;
        rig.install("org.example.Player", "Player");
        rig.workspace.setRunningApplications({{200, "org.example.Player", std::nullopt}});
        auto store = rig.makeStore();
        QVERIFY(store->apps().first().isRunning);
        rig.workspace.terminate(200);
        QVERIFY(!store->apps().first().isRunning);
    }

    // Taps are tied to an output device through their aggregates, so a new default device means
    // every aggregate has to follow, including the global one.
    void outputDeviceChangeMovesEveryTap() {
        StoreRig rig;
        rig.install("org.example.Player", "Player");
        rig.install("org.example.Other", "Other");
        const AudioObjectID p = rig.audio.addProcess(101, "org.example.Player", true);
        const AudioObjectID other = rig.audio.addProcess(102, "org.example.Other", true);
        auto store = rig.makeStore();
        store->activate(StoreRig::scene("s", OthersRule::muted, {{"org.example.Player", 0.5}}));
        QCOMPARE(rig.audio.aggregates().size(), 2);  // the player's own and the global one
        const AudioObjectID headphones = rig.audio.addDevice("headphones");
        rig.audio.setDefaultOutputDevice(headphones);
        rig.settle();
        QCOMPARE(store->outputDevice(), headphones);
        // Still two: the aggregates for the old device must be gone and not linger beside the new
        // ones.
        QCOMPARE(rig.audio.aggregates().size(), 2);
        for (const auto& aggregate : rig.audio.aggregates()) {
            QCOMPARE(aggregate.outputDevice, headphones);
        }
        // The levels survive the move: 0.5 from the scene for the player, and 0 for the other app,
        // which falls under the rule for others.
        QCOMPARE(rig.heard(p), 0.5f);
        QCOMPARE(rig.heard(other), 0.0f);
    }

    // Without an output device no tap can be placed, but the rows must still show the user's
    // choices. The muted app is listed as muted although nothing silences it yet.
    void noOutputDeviceMakesNoTapButShowsRows() {
        StoreRig rig;
        rig.audio.setDefaultOutputDevice(kAudioObjectUnknown);
        rig.install("org.example.Player", "Player");
        rig.audio.addProcess(101, "org.example.Player", true);
        rig.defaults.setValue("muted", QVariantList{"org.example.Player"});
        auto store = rig.makeStore();
        QCOMPARE(store->outputDevice(), kAudioObjectUnknown);
        QVERIFY(rig.audio.taps().isEmpty());
        QCOMPARE(store->apps().size(), 1);
        QVERIFY(store->apps().first().isMuted);
    }

    // Waking discards every tap and every recorded failure, then builds what the choices ask for.
    // One app starts with a working tap and the other with a failed one, to cover both.
    void wakeRebuildsTapsAndForgetsFailures() {
        StoreRig rig;
        rig.install("org.a", "A");
        rig.install("org.b", "B");
        const AudioObjectID a = rig.audio.addProcess(101, "org.a", true);
        const AudioObjectID b = rig.audio.addProcess(102, "org.b", true);
        rig.defaults.setValue("muted", QVariantList{"org.a"});
        auto store = rig.makeStore();
        // The id is copied because waking replaces the tap, and comparing ids is how the test
        // tells a new tap from the old one.
        const AudioObjectID oldTap = rig.audio.tapCapturing(a)->id;
        // Set up after makeStore(), so the tap for org.a is made normally and the single failure
        // hits org.b in the apply() below.
        rig.audio.failOnce(SimAudioHardware::Op::createTap, -50);
        store->apply({true, 1.0}, "org.b");
        QCOMPARE(int(store->failedTaps().size()), 1);
        QVERIFY(!rig.audio.tapCapturing(b));

        rig.workspace.wake();
        QVERIFY(store->failedTaps().empty());
        QVERIFY(rig.audio.tapCapturing(a));
        QVERIFY(rig.audio.tapCapturing(a)->id != oldTap);
        QVERIFY(rig.audio.tapCapturing(b));  // retried at once, not after 15 s
        QCOMPARE(rig.heard(b), 0.0f);
        // One tap for each app, so the old tap of org.a was not left behind.
        QCOMPARE(rig.audio.taps().size(), 2);
    }

    // The permission is read again when the app becomes active. Result 0 clears the problem and
    // rebuilds the taps; 2 and 1 both show the permission message.
    void permissionChangeRebuildsOnGrantAndRefreshesOtherwise() {
        StoreRig rig;
        rig.privacy.setPreflightResult(2);
        rig.install("org.a", "A");
        const AudioObjectID a = rig.audio.addProcess(101, "org.a", true);
        rig.defaults.setValue("muted", QVariantList{"org.a"});
        auto store = rig.makeStore();
        QCOMPARE(store->problem(), std::optional(AudioStore::permissionMessage));
        // A tap exists even while the problem is shown, so the grant has to replace it and not
        // merely create a missing one.
        const AudioObjectID oldTap = rig.audio.tapCapturing(a)->id;
        rig.privacy.setPreflightResult(0);
        rig.workspace.becomeActive();
        QVERIFY(rig.audio.tapCapturing(a)->id != oldTap);
        QCOMPARE(store->problem(), std::nullopt);
        rig.privacy.setPreflightResult(1);
        rig.workspace.becomeActive();
        QCOMPARE(store->problem(), std::optional(AudioStore::permissionMessage));
    }

    // Quitting has to take down every kind of tap with its aggregate and IO proc, and nothing may
    // start them again afterwards.
    void quitStopsEveryTapAndThePoller() {
        StoreRig rig;
        rig.install("org.a", "A");
        rig.install("org.b", "B");
        rig.audio.addProcess(101, "org.a", true);
        rig.audio.addProcess(102, "org.b", true);
        rig.defaults.setValue("muted", QVariantList{"org.a"});
        auto store = rig.makeStore();
        // The scene gives org.b a tap of its own and puts the others under the global tap. With
        // the override on org.a that makes the three taps expected below.
        store->activate(StoreRig::scene("s", OthersRule::lowered, {{"org.b", 0.5}}));
        store->apply({false, 0.6}, "org.a");  // an override: its own tap
        QCOMPARE(rig.audio.taps().size(), 3);
        rig.workspace.quit();
        QVERIFY(rig.audio.taps().isEmpty());
        QVERIFY(rig.audio.aggregates().isEmpty());
        QVERIFY(rig.audio.ioProcs().isEmpty());
        // The stored mute is as it was: neither the override of 0.6 nor quitting has changed the
        // saved choice.
        QCOMPARE(rig.defaults.value("muted"), QVariant(QVariantList{"org.a"}));
        rig.audio.clearCalls();
        // Ten seconds would cover five polls, so a poller still running would leave calls in the
        // cleared log.
        rig.clock.advance(10s);
        QVERIFY(rig.audio.calls().isEmpty());
    }

    // Each event source fires after the store is gone: the audio hardware, the workspace and the
    // clock. A callback still registered would reach a destroyed object.
    void destroyedStoreIsNotCalled() {
        StoreRig rig;
        auto store = rig.makeStore();
        store.reset();
        rig.audio.addProcess(101, "org.a", true);
        rig.settle();
        rig.workspace.wake();
        rig.workspace.launch({300, "org.x", std::nullopt});
        rig.clock.advance(5s);
        // Zero pending waits shows that the poller's timer ended with the store.
        QCOMPARE(rig.clock.pendingWaits(), 0);
    }
};

}  // namespace lk

QTEST_MAIN(lk::TestStoreCore)
#include "tst_storecore.moc"
