/*
 * Runs the audio store against a simulated machine and checks how it brings the running taps in
 * line with the wanted volumes, mutes and scenes. A test changes a setting, a process or a device,
 * lets the store refresh, then looks at what the simulated hardware plays. Refreshes come from
 * store calls, from the poller when the manual clock advances, or from queued listeners that
 * settle() delivers. Stored settings are put in place before makeStore(), as the store takes them
 * up when it is built. The rig is declared before the store, so it is destroyed after it.
 */
#include <QSignalSpy>
#include <QTest>

#include "StoreRig.h"

using namespace std::chrono_literals;

namespace lk {

using Op = SimAudioHardware::Op;
using Status = AudioPermission::Status;

namespace {
// An all-zero buffer is what the store may take for a missing permission; the other buffer has a
// sound in it and disproves that.
const QList<float> silence(512 * 2, 0.0f);
const QList<float> music(512 * 2, 0.25f);

// A rig with one installed, playing player.
struct PlayerRig : StoreRig {
    AudioObjectID player = 0;
    explicit PlayerRig(bool playing = true) {
        install("org.example.Player", "Player");
        player = audio.addProcess(101, "org.example.Player", playing);
    }
    // Looks the tap up again at each call, because the store may have replaced or removed it
    // since. It is empty while the player sounds untouched.
    std::optional<SimAudioHardware::Tap> tap() const { return audio.tapCapturing(player); }
};
// The store files an app's volume and mute under its bundle identifier, so this key works for
// apply() as well as for the stored "volumes" and "muted" values.
const QString playerKey = QStringLiteral("org.example.Player");
}  // namespace

class TestReconciliation : public QObject {
    Q_OBJECT
private slots:
    void gainDecidesTheTap_data() {
        QTest::addColumn<bool>("muted");
        QTest::addColumn<double>("volume");
        QTest::addColumn<bool>("tapped");
        QTest::addColumn<float>("heard");
        QTest::newRow("full volume has no tap") << false << 1.0 << false << 1.0f;
        QTest::newRow("half volume is tapped") << false << 0.5 << true << 0.5f;
        QTest::newRow("0.9995 is full") << false << 0.9995 << false << 1.0f;
        // The limit is inclusive: 0.999 still counts as full and needs no tap, while 0.998 gets
        // one. A slider that stops a hair below the end therefore doesn't cost a tap.
        QTest::newRow("0.999 is full") << false << 0.999 << false << 1.0f;
        QTest::newRow("0.998 is below full") << false << 0.998 << true << 0.998f;
        QTest::newRow("muted is tapped at 0") << true << 1.0 << true << 0.0f;
        QTest::newRow("a stored volume above 1 plays at full") << false << 3.0 << false << 1.0f;
        QTest::newRow("a negative stored volume is clamped to 0") << false << -0.5 << true << 0.0f;
    }
    void gainDecidesTheTap() {
        QFETCH(bool, muted);
        QFETCH(double, volume);
        QFETCH(bool, tapped);
        QFETCH(float, heard);
        PlayerRig rig;
        auto store = rig.makeStore();
        store->apply({muted, volume}, playerKey);
        QCOMPARE(rig.tap().has_value(), tapped);
        // heard() gives 1 without a tap and -1 for a tap with no settled gain, so a tap that never
        // plays can't pass for a muted one.
        QCOMPARE(rig.heard(rig.player), heard);
        // The row keeps the value as it was given, such as 3.0 or -0.5. Clamping applies to the
        // gain that is played, not to the setting.
        QCOMPARE(store->apps().first().volume, volume);
        QCOMPARE(store->apps().first().isMuted, muted);
    }

    void tapComesAndGoesWithTheVolume() {
        PlayerRig rig;
        auto store = rig.makeStore();
        QVERIFY(rig.audio.taps().isEmpty());
        store->apply({false, 0.5}, playerKey);
        QVERIFY(rig.tap());
        store->apply({false, 1.0}, playerKey);
        QVERIFY(rig.audio.taps().isEmpty());
        QVERIFY(rig.audio.aggregates().isEmpty());
        // The start time has to go along with the tap, as the silence check measures its grace
        // period from there.
        QVERIFY(store->tapStarted().isEmpty());
    }

    void mutingATappedSourceOnlyWritesTheGain() {
        PlayerRig rig;
        auto store = rig.makeStore();
        store->apply({false, 0.5}, playerKey);
        const AudioObjectID tapID = rig.tap()->id;
        // Forgets the calls that built the tap, so the counts below cover the retuning alone.
        rig.audio.clearCalls();
        store->apply({true, 0.5}, playerKey);
        QCOMPARE(rig.heard(rig.player), 0.0f);
        store->apply({true, 0.3}, playerKey);
        store->apply({false, 0.3}, playerKey);  // a slider drag: retuned in place
        QCOMPARE(rig.heard(rig.player), 0.3f);
        // The identifier is unchanged after mute, volume change and unmute. A rebuilt tap would
        // have a new one and could interrupt the sound in the middle of a drag.
        QCOMPARE(rig.tap()->id, tapID);
        QVERIFY(rig.audio.callsOf(Op::createTap).isEmpty());
        QVERIFY(rig.audio.callsOf(Op::destroyTap).isEmpty());
        QVERIFY(store->apps().first().volume == 0.3);  // the row follows the retune
        // Reaching full volume is the change that does end the tap, since the player no longer
        // needs one.
        store->apply({false, 1.0}, playerKey);
        QVERIFY(!rig.tap());
    }

    void steadySystemOnlyRewritesGains() {
        PlayerRig rig;
        rig.defaults.setValue("volumes", QVariantMap{{playerKey, 0.5}});
        auto store = rig.makeStore();
        rig.audio.clearCalls();
        // The poller refreshes every two seconds, so the store goes through about ten refreshes
        // here. None of them may rebuild a tap that already fits.
        rig.clock.advance(20s);
        QVERIFY(rig.audio.callsOf(Op::createTap).isEmpty());
        QVERIFY(rig.audio.callsOf(Op::destroyTap).isEmpty());
        QCOMPARE(rig.heard(rig.player), 0.5f);
    }

    void helperJoiningReplacesTheTapAndRestartsTheGrace() {
        PlayerRig rig;
        rig.privacy.setHasPreflight(false);  // status unknown: judge by silence
        rig.defaults.setValue("muted", QVariantList{playerKey});
        auto store = rig.makeStore();
        const auto first = *rig.tap();
        rig.clock.advance(2500ms);
        // The helper's identifier extends the player's, and the store counts both as one source.
        // Its sound has to come under the same mute.
        const AudioObjectID helper = rig.audio.addProcess(102, "org.example.Player.helper", true);
        // The new process is announced through a queued listener; until it is delivered the store
        // still runs the old tap.
        rig.settle();
        const auto second = *rig.tap();
        // A change in the set of processes leads to a new tap, unlike a change of gain, which is
        // written into the running one.
        QVERIFY(second.id != first.id);
        QCOMPARE(rig.audio.tapCapturing(helper)->id, second.id);
        // Compared as sets, because the order in which the processes are listed doesn't matter.
        QCOMPARE(QSet<AudioObjectID>(second.description.processes.begin(),
                                     second.description.processes.end()),
                 (QSet<AudioObjectID>{rig.player, helper}));
        QCOMPARE(rig.audio.taps().size(), 1);
        rig.audio.pump(second.aggregate, silence);
        rig.clock.advance(1s);  // 3.5 s after the first tap, 1 s after this one
        store->refresh();
        QCOMPARE(store->problem(), std::nullopt);
        // Adds up to 3.001 s since the second tap began, just past the limit, so the silence now
        // counts.
        rig.clock.advance(2001ms);
        store->refresh();
        QCOMPARE(store->problem(), std::optional(AudioStore::permissionMessage));
    }

    void silenceJudgedOnlyAfterThreeSecondsOfPlaying() {
        PlayerRig rig;
        // Without a preflight the permission can't be asked for and its status is unknown. Silence
        // then becomes the evidence.
        rig.privacy.setHasPreflight(false);
        rig.defaults.setValue("volumes", QVariantMap{{playerKey, 0.5}});
        auto store = rig.makeStore();
        QCOMPARE(store->permission()->status(), Status::unknown);
        // The tap has to have received a buffer of zeros first, and the time it has been running
        // is then weighed against the limit.
        rig.audio.pump(rig.tap()->aggregate, silence);
        rig.clock.advance(3s);
        store->refresh();
        QCOMPARE(store->problem(), std::nullopt);  // exactly 3 s is not more than 3 s
        rig.clock.advance(1ms);
        store->refresh();
        QCOMPARE(store->problem(), std::optional(AudioStore::permissionMessage));
        rig.audio.pump(rig.tap()->aggregate, music);  // one real sample clears it
        store->refresh();
        QCOMPARE(store->problem(), std::nullopt);
    }

    void silenceOfASourceNotPlayingIsNoSign() {
        // The player exists but isn't playing. Zeros are to be expected from it, so even ten
        // seconds of them say nothing about the permission.
        PlayerRig rig(false);
        rig.privacy.setHasPreflight(false);
        rig.defaults.setValue("volumes", QVariantMap{{playerKey, 0.5}});
        auto store = rig.makeStore();
        rig.clock.advance(10s);
        QCOMPARE(store->problem(), std::nullopt);
    }

    void messageByPermissionWithRunningTaps_data() {
        QTest::addColumn<bool>("hasPreflight");
        QTest::addColumn<qintptr>("result");
        QTest::addColumn<bool>("message");
        // A known permission outweighs the silence: a granted app may simply be playing nothing
        // audible. In the last row the same result 0 is of no use, because there is no preflight
        // to deliver it.
        QTest::newRow("granted with silent taps shows nothing") << true << qintptr(0) << false;
        QTest::newRow("denied with a tap shows it") << true << qintptr(1) << true;
        QTest::newRow("not determined with a tap shows it") << true << qintptr(2) << true;
        QTest::newRow("unknown with silent playing taps shows it") << false << qintptr(0) << true;
    }
    void messageByPermissionWithRunningTaps() {
        QFETCH(bool, hasPreflight);
        QFETCH(qintptr, result);
        QFETCH(bool, message);
        PlayerRig rig;
        rig.privacy.setHasPreflight(hasPreflight);
        rig.privacy.setPreflightResult(result);
        rig.defaults.setValue("muted", QVariantList{playerKey});
        auto store = rig.makeStore();
        // The tap is created even when permission is denied, so its existence doesn't prove that
        // sound can be captured.
        QVERIFY(rig.tap());
        rig.audio.pump(rig.tap()->aggregate, silence);
        // Ten seconds is well past the three-second grace, so the rows differ by permission and
        // not by timing.
        rig.clock.advance(10s);
        QCOMPARE(store->problem().has_value(), message);
        if (message) {
            QCOMPARE(store->property("problem").toString(),
                     QString::fromUtf8("Larkspindle needs audio access to change other apps\u2019 "
                                       "sound. Until then, nothing is muted."));
        }
    }

    void failedSetIsNotRetriedForFifteenSeconds() {
        PlayerRig rig;
        auto store = rig.makeStore();
        // fail() lasts until clearFailures(), unlike failOnce(), which spoils a single call.
        rig.audio.fail(Op::createTap, -50);
        store->apply({true, 1.0}, playerKey);
        QVERIFY(!rig.tap());
        // The failed attempt must not leave an aggregate without its tap, or the other way round.
        QVERIFY(rig.audio.taps().isEmpty() && rig.audio.aggregates().isEmpty());
        QCOMPARE(store->problem(), std::optional(AudioStore::permissionMessage));
        // The cause is removed right away. If no tap is created in the next 14 seconds, the pause
        // is the reason and not another failure.
        rig.audio.clearFailures();
        rig.audio.clearCalls();
        rig.clock.advance(14s);  // seven poller refreshes
        store->refresh();
        QVERIFY(rig.audio.callsOf(Op::createTap).isEmpty());
        QCOMPARE(store->problem(), std::optional(AudioStore::permissionMessage));
        // Brings the total to exactly 15 s, and here the limit itself is enough. The silence check
        // differs, as it wants more than its 3 s. The poller is next due at 16 s, hence the
        // refresh by hand.
        rig.clock.advance(1s);
        store->refresh();
        QCOMPARE(rig.audio.callsOf(Op::createTap).size(), 1);
        QCOMPARE(rig.heard(rig.player), 0.0f);
        QVERIFY(store->failedTaps().empty());
        QCOMPARE(store->problem(), std::nullopt);
    }

    // A stream pinned to its device is not a matter of permission: no message, the row says
    // it cannot be changed, and the retry after the pause still happens.
    void unmovableStreamsAreNoPermissionProblem_data() {
        QTest::addColumn<OSStatus>("status");
        QTest::addColumn<bool>("message");
        QTest::addColumn<QStringList>("unchangeable");
        QTest::newRow("pinned stream")
            << audio::kStreamUnmovableError << false << QStringList{playerKey};
        QTest::newRow("any other failure") << OSStatus(-50) << true << QStringList{};
    }
    void unmovableStreamsAreNoPermissionProblem() {
        QFETCH(OSStatus, status);
        QFETCH(bool, message);
        QFETCH(QStringList, unchangeable);
        PlayerRig rig;
        auto store = rig.makeStore();
        // Counts announcements, so that a list which stays the same through several refreshes is
        // seen to be announced once.
        QSignalSpy changed(store.get(), &AudioStore::unchangeableIDsChanged);
        rig.audio.fail(Op::start, status);
        store->apply({true, 1.0}, playerKey);
        QCOMPARE(store->problem().has_value(), message);
        QCOMPARE(store->unchangeableIDs(), unchangeable);
        // Both kinds of failure are recorded as failed and wait for the same pause; they differ in
        // what the user is told.
        QCOMPARE(int(store->failedTaps().size()), 1);
        rig.clock.advance(14s);
        QCOMPARE(store->problem().has_value(), message);
        QCOMPARE(store->unchangeableIDs(), unchangeable);
        // The count is read after seven more refreshes: one signal for the pinned stream, none
        // where the list stayed empty.
        QCOMPARE(changed.count(), unchangeable.isEmpty() ? 0 : 1);

        rig.audio.clearFailures();
        rig.audio.clearCalls();
        // The clock now stands 16 s after the failure, so the poller's own refresh makes the retry
        // without a call from the test.
        rig.clock.advance(2s);
        QCOMPARE(rig.audio.callsOf(Op::createTap).size(), 1);
        QCOMPARE(rig.heard(rig.player), 0.0f);
        QVERIFY(!store->problem());
        QVERIFY(store->unchangeableIDs().isEmpty());
    }

    void failureAtAnyStepLeavesNothingBehind_data() {
        QTest::addColumn<Op>("op");
        QTest::newRow("aggregate") << Op::createAggregate;
        QTest::newRow("io proc") << Op::createIOProc;
        QTest::newRow("start") << Op::start;
    }
    void failureAtAnyStepLeavesNothingBehind() {
        QFETCH(Op, op);
        PlayerRig rig;
        auto store = rig.makeStore();
        // Whatever was built before the failing step has to be taken down again. With a failed
        // start, that means the tap, the aggregate and the IO proc.
        rig.audio.failOnce(op, -50);
        store->apply({true, 1.0}, playerKey);
        QVERIFY(rig.audio.taps().isEmpty());
        QVERIFY(rig.audio.aggregates().isEmpty());
        QVERIFY(rig.audio.ioProcs().isEmpty());
        QCOMPARE(int(store->failedTaps().size()), 1);
    }

    void noOutputDeviceLeavesTheMessageAlone() {
        PlayerRig rig;
        // The failure is set before the store exists, so its first attempt at the stored mute
        // already fails and raises the message.
        rig.audio.fail(Op::createTap, -50);
        rig.defaults.setValue("muted", QVariantList{playerKey});
        auto store = rig.makeStore();
        QVERIFY(store->problem());
        // kAudioObjectUnknown stands for having no output device. There is nothing to attach a tap
        // to, so the store learns nothing new about the permission.
        rig.audio.setDefaultOutputDevice(kAudioObjectUnknown);
        rig.settle();
        QVERIFY(store->problem());  // unchanged, not cleared
        rig.audio.clearFailures();
        // The failure is gone and the 15 s pause has passed, so the missing device is all that
        // holds back the retry.
        rig.clock.advance(20s);
        QVERIFY(rig.audio.taps().isEmpty());
    }

    void globalTapExcludesOurOwnProcess() {
        PlayerRig rig;
        // This process carries the rig's own process number, by which the store can recognise it,
        // and no bundle identifier.
        const AudioObjectID own = rig.audio.addProcess(rig.process.getpid(), std::nullopt, true);
        auto store = rig.makeStore();
        store->activate(StoreRig::scene("s", OthersRule::muted));
        // The global tap takes in all processes except those listed. If our own were not on the
        // list, a scene that mutes the others would silence this app too.
        QCOMPARE(rig.globalExcluded(), std::optional(QList<AudioObjectID>{own}));
        QCOMPARE(rig.heard(rig.player), 0.0f);
        QVERIFY(!store->processKeys().contains(own));
    }

    void failedGlobalTapIsTriedAgainNextRefresh() {
        PlayerRig rig;
        auto store = rig.makeStore();
        rig.audio.failOnce(Op::createTap, -50);
        store->activate(StoreRig::scene("s", OthersRule::muted));
        QVERIFY(!store->globalTap());
        // A failed global tap isn't entered among the failed ones, so the 15 s pause doesn't apply
        // to it and the very next refresh tries again.
        QVERIFY(store->failedTaps().empty());
        store->refresh();
        QVERIFY(store->globalTap());
        QCOMPARE(rig.heard(rig.player), 0.0f);
    }

    // A device the platform could not finish after its start returned fails like a start.
    void lateFailureIsAFailedStart_data() {
        QTest::addColumn<OSStatus>("status");
        QTest::addColumn<bool>("message");
        QTest::addColumn<QStringList>("unchangeable");
        QTest::newRow("not finished") << audio::kUnspecifiedError << true << QStringList{};
        QTest::newRow("pinned stream")
            << audio::kStreamUnmovableError << false << QStringList{playerKey};
    }
    void lateFailureIsAFailedStart() {
        QFETCH(OSStatus, status);
        QFETCH(bool, message);
        QFETCH(QStringList, unchangeable);
        PlayerRig rig;
        auto store = rig.makeStore();
        store->apply({true, 1.0}, playerKey);
        // The start has succeeded and the mute is at work before the failure arrives, so the store
        // has to undo a state it already counted as good.
        QCOMPARE(rig.heard(rig.player), 0.0f);
        QVERIFY(!store->problem());

        rig.audio.failLater(rig.tap()->aggregate, status);
        // The late failure is queued like a listener; this delivers it and the store reacts at
        // once, without a refresh from the test.
        rig.settle();
        QVERIFY(store->taps().empty());
        QVERIFY(store->tapStarted().isEmpty());
        // From here on it is treated like a failed start: the same record, the same message and
        // the same pause before the next attempt.
        QCOMPARE(int(store->failedTaps().size()), 1);
        QVERIFY(rig.audio.aggregates().isEmpty());
        // With the tap gone the player is heard at full volume again, even though it is still set
        // to muted.
        QCOMPARE(rig.heard(rig.player), 1.0f);
        QCOMPARE(store->problem().has_value(), message);
        QCOMPARE(store->unchangeableIDs(), unchangeable);

        rig.audio.clearCalls();
        // The pause is counted from the late failure. After 14 s nothing may have been tried, and
        // after 16 s there has been exactly one attempt.
        rig.clock.advance(14s);
        QVERIFY(rig.audio.callsOf(Op::createTap).isEmpty());
        QCOMPARE(store->problem().has_value(), message);
        rig.clock.advance(2s);
        QCOMPARE(rig.audio.callsOf(Op::createTap).size(), 1);
        QCOMPARE(rig.heard(rig.player), 0.0f);
        QVERIFY(!store->problem());
        QVERIFY(store->unchangeableIDs().isEmpty());
    }

    void lateFailureOfTheGlobalTapIsTriedAgainNextRefresh() {
        PlayerRig rig;
        auto store = rig.makeStore();
        store->activate(StoreRig::scene("s", OthersRule::muted));
        QVERIFY(store->globalTap());
        rig.audio.failLater(store->globalTap()->aggregateID(), audio::kUnspecifiedError);
        rig.settle();
        QVERIFY(!store->globalTap());
        QVERIFY(store->failedTaps().empty());
        QVERIFY(!store->problem());
        QCOMPARE(rig.heard(rig.player), 1.0f);
        // One poller period is enough here, as the global tap has no pause to wait out.
        rig.clock.advance(2s);
        QVERIFY(store->globalTap());
        QCOMPARE(rig.heard(rig.player), 0.0f);
    }

    // An app whose streams are pinned to their device says so, whichever tap cannot take it;
    // the rest is quieted all the same.
    void pinnedAppCannotBeChanged_data() {
        QTest::addColumn<bool>("byScene");
        QTest::newRow("its own tap") << false;
        QTest::newRow("the global tap of a scene") << true;
    }
    void pinnedAppCannotBeChanged() {
        QFETCH(bool, byScene);
        PlayerRig rig;
        rig.install("org.example.Other", "Other");
        const AudioObjectID other = rig.audio.addProcess(102, "org.example.Other", true);
        // Pinned before the store is built, so its very first attempt to capture the player meets
        // the refusal.
        rig.audio.setPinned(rig.player, true);
        auto store = rig.makeStore();
        if (byScene) {
            store->activate(StoreRig::scene("s", OthersRule::lowered));
        } else {
            store->apply({true, 1.0}, playerKey);
        }
        QCOMPARE(store->unchangeableIDs(), QStringList{playerKey});
        QVERIFY(!store->problem());
        QCOMPARE(rig.heard(rig.player), 1.0f);
        // The scene lowers the other app to a gain of 0.2 in spite of the pinned one. With the
        // player's own tap nothing was asked of the other app, so it stays at 1.
        QCOMPARE(rig.heard(other), byScene ? 0.2f : 1.0f);

        if (byScene) {
            store->deactivateScene();
        } else {
            store->apply({false, 1.0}, playerKey);
        }
        // Once nobody wants the player changed, the mark has to go: it describes a wish that can't
        // be met, not a lasting property of the app.
        QVERIFY(store->unchangeableIDs().isEmpty());
    }
};

}  // namespace lk

QTEST_MAIN(lk::TestReconciliation)
#include "tst_reconciliation.moc"
