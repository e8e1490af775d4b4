/*
 * Checks how the audio store combines a user's own setting, an active scene and adjustments made
 * during that scene into what a source is heard at. Each test builds its own simulated system,
 * makes a store on it, drives the store through calls such as apply and activate, then compares
 * the store's answers with the gain heard at the simulated audio layer. No state passes from one
 * test to the next. The order of apply and activate matters: before a scene, apply changes the
 * user's setting, while during one it makes a temporary override. The last tests cover call
 * detection, including a callback that changes scenes while the store is refreshing.
 */
#include <QSignalSpy>
#include <QTest>

#include "StoreRig.h"

namespace lk {

namespace {

// Three installed, playing apps: kept (K), user-lowered (U) and full (F), plus a system sound.
struct SceneRig : StoreRig {
    AudioObjectID k = 0, u = 0, f = 0, alerts = 0;
    // org.gnome.Shell is given a process but never installed, so it is listed under system()
    // rather than apps() and stays out of the muted app count.
    SceneRig() {
        install("org.k", "Kept");
        install("org.u", "User");
        install("org.f", "Full");
        k = audio.addProcess(101, "org.k", true);
        u = audio.addProcess(102, "org.u", true);
        f = audio.addProcess(103, "org.f", true);
        alerts = audio.addProcess(104, "org.gnome.Shell", true);
    }
};

// Gives the empty case the column's exact type: QTest checks the type of each streamed value, and
// a bare std::nullopt would not match std::optional<Setting>.
const std::optional<Setting> noOverride;

}  // namespace

// Qt Test runs each private slot as a test, except that precedence_data supplies the rows for
// precedence, which runs once per row.
class TestStoreScenes : public QObject {
    Q_OBJECT
private slots:
    // Values are streamed in the order the columns are added, and precedence fetches them by name
    // and type, so a changed column must be changed in both places and in each row.
    void precedence_data() {
        QTest::addColumn<std::optional<OthersRule>>("others");  // absent: no scene
        QTest::addColumn<QList<KeptApp>>("keep");
        QTest::addColumn<std::optional<Setting>>("override");
        QTest::addColumn<Setting>("user");
        QTest::addColumn<Setting>("effective");
        QTest::addColumn<float>("heard");
        using R = OthersRule;
        const QList<KeptApp> kept{{"org.k", 0.8}};
        const QList<KeptApp> none;
        QTest::newRow("no scene: the user's setting")
            << std::optional<R>() << none << noOverride << Setting{false, 0.5}
            << Setting{false, 0.5} << 0.5f;
        // Three settings compete here: the user's 1.0, the kept 0.8 and the override's 0.3. The
        // override wins, so 0.3 is heard.
        QTest::newRow("override beats kept")
            << std::optional(R::muted) << kept << std::optional(Setting{false, 0.3})
            << Setting{false, 1.0} << Setting{false, 0.3} << 0.3f;
        QTest::newRow("kept plays at its volume even if the user muted it")
            << std::optional(R::muted) << kept << noOverride << Setting{true, 1.0}
            << Setting{false, 0.8} << 0.8f;
        QTest::newRow("first kept entry wins")
            << std::optional(R::lowered) << QList<KeptApp>{{"org.k", 0.6}, {"org.k", 0.1}}
            << noOverride << Setting{false, 1.0} << Setting{false, 0.6} << 0.6f;
        // The kept volume replaces the user's instead of scaling it: 1.0 is heard, not 0.4.
        QTest::newRow("kept at full has no tap")
            << std::optional(R::muted) << QList<KeptApp>{{"org.k", 1.0}} << noOverride
            << Setting{false, 0.4} << Setting{false, 1.0} << 1.0f;
        // Muting sets only the flag. The volume still reads 0.4, so a row can show the user's
        // level while 0.0 is heard.
        QTest::newRow("others muted report the user's volume")
            << std::optional(R::muted) << none << noOverride << Setting{false, 0.4}
            << Setting{true, 0.4} << 0.0f;
        // The rule takes the smaller of the user's volume and 0.2: a user at 1.0 gets 0.2, while
        // in the next row a user at 0.1 stays at 0.1.
        QTest::newRow("others lowered cap at 0.2")
            << std::optional(R::lowered) << none << noOverride << Setting{false, 1.0}
            << Setting{false, 0.2} << 0.2f;
        QTest::newRow("others lowered keep a lower volume")
            << std::optional(R::lowered) << none << noOverride << Setting{false, 0.1}
            << Setting{false, 0.1} << 0.1f;
        // Lowering drops the user's mute and caps only the volume, so {true, 1.0} becomes {false,
        // 0.2}.
        QTest::newRow("others lowered make a muted source audible")
            << std::optional(R::lowered) << none << noOverride << Setting{true, 1.0}
            << Setting{false, 0.2} << 0.2f;
        QTest::newRow("others unchanged are the user's")
            << std::optional(R::unchanged) << none << noOverride << Setting{true, 0.5}
            << Setting{true, 0.5} << 0.0f;
    }
    void precedence() {
        QFETCH(std::optional<OthersRule>, others);
        QFETCH(QList<KeptApp>, keep);
        QFETCH(std::optional<Setting>, override);
        QFETCH(Setting, user);
        QFETCH(Setting, effective);
        QFETCH(float, heard);
        SceneRig rig;
        auto store = rig.makeStore();
        // Must come before activate: with a scene active the same call would record an override
        // and leave the user's setting untouched.
        store->apply(user, "org.k");
        if (others) {
            store->activate(StoreRig::scene("s", *others, keep));
            // Applied only under a scene, since without one this would overwrite the user's
            // setting under test.
            if (override) {
                store->apply(*override, "org.k");
            }
        }
        QCOMPARE(store->effective("org.k"), effective);
        QCOMPARE(rig.heard(rig.k), heard);
        const SoundSource row = *std::find_if(store->apps().begin(), store->apps().end(),
                                              [](const SoundSource& s) { return s.id == "org.k"; });
        // The row shown to the user must agree with effective(). The extra parentheses stop the
        // macro from splitting the braced value at its comma.
        QCOMPARE((Setting{row.isMuted, row.volume}), effective);
    }

    // One global tap plays the sources that sit at 0.2, here org.f and the alerts. Sources at
    // another level must be left out of it and get their own tap: org.k at 0.8 and org.u at 0.1,
    // which is already under the cap.
    void loweredSceneExcludesExactlyTheSourcesNotAtItsLevel() {
        SceneRig rig;
        // A process with the program's own pid: it is excluded from the global tap too, yet gets
        // no tap of its own, so three exclusions go with two per-source taps.
        const AudioObjectID own = rig.audio.addProcess(rig.process.getpid(), std::nullopt, true);
        auto store = rig.makeStore();
        store->apply({false, 0.1}, "org.u");
        store->activate(StoreRig::scene("s", OthersRule::lowered, {{"org.k", 0.8}}));
        std::optional<QList<AudioObjectID>> excluded = rig.globalExcluded();
        QVERIFY(excluded);
        // Both lists are sorted so that only membership is compared, not the order of exclusion.
        std::sort(excluded->begin(), excluded->end());
        QList<AudioObjectID> expected{rig.k, rig.u, own};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(*excluded, expected);
        QCOMPARE(rig.perSourceTaps().size(), 2);
        QCOMPARE(rig.heard(rig.k), 0.8f);
        QCOMPARE(rig.heard(rig.u), 0.1f);
        QCOMPARE(rig.heard(rig.f), 0.2f);
        QCOMPARE(rig.heard(rig.alerts), 0.2f);
    }

    void unchangedSceneUsesNoGlobalTap() {
        SceneRig rig;
        auto store = rig.makeStore();
        store->activate(StoreRig::scene("s", OthersRule::unchanged, {{"org.k", 0.8}}));
        QVERIFY(!rig.globalExcluded());
        QCOMPARE(rig.audio.taps().size(), 1);
        QCOMPARE(rig.heard(rig.f), 1.0f);
    }

    void mutedSceneThenBackToTheUsersSettings() {
        SceneRig rig;
        auto store = rig.makeStore();
        store->apply({false, 0.5}, "org.u");
        store->activate(StoreRig::scene("s", OthersRule::muted, {{"org.k", 0.8}}));
        for (const SoundSource& row : store->apps() + store->system()) {
            QCOMPARE(row.isMuted, row.id != "org.k");
        }
        QCOMPARE(store->effective("org.k").volume, 0.8);
        // org.u and org.f; the alerts are muted as well but are not an app.
        QCOMPARE(store->mutedAppCount(), 2);
        QCOMPARE(rig.heard(rig.f), 0.0f);
        store->deactivateScene();
        for (const SoundSource& row : store->apps() + store->system()) {
            QVERIFY(!row.isMuted);
            QCOMPARE(row.volume, row.id == "org.u" ? 0.5 : 1.0);
        }
        QCOMPARE(rig.heard(rig.u), 0.5f);
        QCOMPARE(rig.heard(rig.f), 1.0f);
        QCOMPARE(rig.heard(rig.k), 1.0f);
        // Only org.u, at 0.5, still differs from full volume and needs a tap.
        QCOMPARE(rig.audio.taps().size(), 1);
    }

    void mutedSourcePlaysLoweredDuringASceneAndIsMutedAfter() {
        SceneRig rig;
        auto store = rig.makeStore();
        store->apply({true, 1.0}, "org.f");
        QCOMPARE(rig.heard(rig.f), 0.0f);
        store->activate(StoreRig::scene("s", OthersRule::lowered));
        QCOMPARE(rig.heard(rig.f), 0.2f);
        store->deactivateScene();
        QCOMPARE(rig.heard(rig.f), 0.0f);
        QVERIFY(!store->globalTap());
        QVERIFY(rig.audio.taps().size() == 1);
    }

    void slidersDuringASceneNeverReachTheStoredVolumes() {
        SceneRig rig;
        auto store = rig.makeStore();
        store->apply({false, 0.7}, "org.f");
        store->activate(StoreRig::scene("s", OthersRule::muted));
        // Forgets the writes made so far, such as those for 0.7, so the check below covers the two
        // slider moves alone.
        rig.defaults.clearWrites();
        store->apply({false, 0.3}, "org.f");
        store->apply({false, 0.4}, "org.f");
        QCOMPARE(rig.heard(rig.f), 0.4f);
        QVERIFY(rig.defaults.writes().isEmpty());
        QCOMPARE(store->volumes().value("org.f"), 0.7);
        // The second move replaces the first, leaving one override at 0.4. Ending the scene
        // discards it and the stored 0.7 is heard again.
        QCOMPARE(store->sceneOverrides().value("org.f"), (Setting{false, 0.4}));
        store->deactivateScene();
        QVERIFY(store->sceneOverrides().isEmpty());
        QCOMPARE(rig.heard(rig.f), 0.7f);
    }

    void activatingAnotherSceneStartsWithNoOverrides() {
        SceneRig rig;
        auto store = rig.makeStore();
        store->activate(StoreRig::scene("a", OthersRule::muted));
        store->apply({false, 1.0}, "org.f");
        QCOMPARE(rig.heard(rig.f), 1.0f);
        // Activation clears the overrides, so org.f drops from its overridden 1.0 to the new
        // scene's mute.
        store->activate(StoreRig::scene("b", OthersRule::muted));
        QVERIFY(store->sceneOverrides().isEmpty());
        QCOMPARE(rig.heard(rig.f), 0.0f);
    }

    // Unlike activate, updateActiveScene changes the running scene in place: org.k moves from 0.8
    // to 0.5 while the override on org.f stays at 0.6.
    void editingTheActiveSceneKeepsTheOverrides() {
        SceneRig rig;
        auto store = rig.makeStore();
        SoundScene scene = StoreRig::scene("s", OthersRule::muted, {{"org.k", 0.8}});
        store->activate(scene);
        store->apply({false, 0.6}, "org.f");
        // Created after activate, so the signal from the activation is not counted.
        QSignalSpy changed(store.get(), &AudioStore::activeSceneChanged);

        store->updateActiveScene(scene);  // no edit: nothing happens
        SoundScene other = StoreRig::scene("other", OthersRule::unchanged, {{"org.k", 0.1}});
        store->updateActiveScene(other);  // not the active one: ignored
        QCOMPARE(changed.count(), 0);
        QCOMPARE(rig.heard(rig.k), 0.8f);

        scene.keep = {{"org.k", 0.5}};
        store->updateActiveScene(scene);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.heard(rig.k), 0.5f);
        QCOMPARE(rig.heard(rig.f), 0.6f);
        QCOMPARE(store->sceneOverrides().size(), 1);
        QCOMPARE(store->activeScene(), std::optional(scene));
    }

    void updateWithoutAnActiveSceneDoesNothing() {
        SceneRig rig;
        auto store = rig.makeStore();
        store->updateActiveScene(StoreRig::scene("s", OthersRule::muted));
        QCOMPARE(store->activeScene(), std::nullopt);
        QVERIFY(rig.audio.taps().isEmpty());
        store->deactivateScene();  // harmless with none
        QVERIFY(!store->canUnmuteAll());
    }

    void unmuteAllEndsTheSceneClearsMutesKeepsVolumes() {
        SceneRig rig;
        auto store = rig.makeStore();
        store->apply({true, 0.4}, "org.u");
        store->apply({true, 1.0}, "system:Alerts & UI Sounds");
        store->activate(StoreRig::scene("s", OthersRule::muted, {{"org.k", 0.8}}));
        QVERIFY(store->canUnmuteAll());
        store->unmuteAll();
        QCOMPARE(store->activeScene(), std::nullopt);
        QVERIFY(store->muted().isEmpty());
        // The cleared mutes are stored as an empty list, so they stay cleared in the saved
        // settings too.
        QCOMPARE(rig.defaults.value("muted"), QVariant(QVariantList{}));
        QCOMPARE(rig.defaults.value("volumes").toMap().value("org.u").toDouble(), 0.4);
        QCOMPARE(rig.heard(rig.u), 0.4f);
        QCOMPARE(rig.heard(rig.alerts), 1.0f);
        QCOMPARE(rig.heard(rig.k), 1.0f);
        QVERIFY(!store->canUnmuteAll());
        QVERIFY(store->isQuieting());  // the lowered volume stays
    }

    void callStartsAndEndsOnce() {
        StoreRig rig;
        rig.install("us.zoom.xos", "zoom.us");
        rig.install("com.spotify.client", "Spotify");
        const AudioObjectID zoom = rig.audio.addProcess(101, "us.zoom.xos", false);
        const AudioObjectID music = rig.audio.addProcess(102, "com.spotify.client", true);
        auto store = rig.makeStore();
        QList<bool> calls;
        store->setOnCallStateChange([&](bool active) { calls.append(active); });

        // Input use alone does not make a call: the music app records here and callActive stays
        // false.
        rig.audio.setUsingInput(music, true);
        store->refresh();
        QVERIFY(!store->callActive());

        rig.audio.setUsingInput(zoom, true);
        store->refresh();
        // The repeated refresh shows that the callback fires on a change of state, not on each
        // refresh that finds a call.
        store->refresh();
        QVERIFY(store->callActive());
        QCOMPARE(calls, QList<bool>{true});
        rig.audio.setUsingInput(zoom, false);
        store->refresh();
        store->refresh();
        QVERIFY(!store->callActive());
        QCOMPARE(calls, (QList<bool>{true, false}));
    }

    // The helper's id extends the call app's id with a further part, and its use of the input is
    // enough to make the call active.
    void callingHelperCountsAsTheCallApp() {
        StoreRig rig;
        rig.install("us.zoom.xos", "zoom.us");
        rig.audio.addProcess(101, "us.zoom.xos.CptHost", false, true);
        auto store = rig.makeStore();
        QVERIFY(store->callActive());  // no action set yet: the value still changes
    }

    // The callback re-enters the store while a refresh is under way, so the refresh has to
    // tolerate the active scene changing beneath it.
    void actionMayActivateASceneFromInsideTheRefresh() {
        SceneRig rig;
        rig.install("us.zoom.xos", "zoom.us");
        auto store = rig.makeStore();
        store->setOnCallStateChange([&](bool active) {
            if (active) {
                store->activate(StoreRig::scene("call", OthersRule::muted, {{"us.zoom.xos", 1}}));
            } else {
                store->deactivateScene();
            }
        });
        const AudioObjectID zoom = rig.audio.addProcess(105, "us.zoom.xos", true, true);
        rig.settle();
        QVERIFY(store->callActive());
        QCOMPARE(rig.heard(zoom), 1.0f);
        QCOMPARE(rig.heard(rig.f), 0.0f);
        // The call ends because its process disappears, not because it releases the input. The
        // scene then ends, each source returns to full volume and no tap remains.
        rig.audio.removeProcess(zoom);
        rig.settle();
        QCOMPARE(rig.heard(rig.f), 1.0f);
        QVERIFY(rig.audio.taps().isEmpty());
    }
};

}  // namespace lk

// The moc include after this line is needed because the Q_OBJECT class is defined in a source
// file; without it the class's meta-object code would be missing at link time.
QTEST_MAIN(lk::TestStoreScenes)
#include "tst_storescenes.moc"
