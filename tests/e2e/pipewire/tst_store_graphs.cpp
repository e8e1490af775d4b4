// The program's store on graphs real desktops have: an app playing through a loopback makes no
// system row of the loopback; a stream pinned to its device is no permission problem (the row
// says it cannot be changed, the app plays on) and does not stop a scene from lowering every
// other app (its row says so there too); a muted app stays silent as the headset it plays on
// is unplugged.
#include <QTest>

#include "AudioRig.h"
#include "StoreProgram.h"

using namespace lk;
using lk::test::AudioRig;
using Program = lk::test::StoreProgram;
using lk::test::playing;

namespace {

const QString& kAppId = lk::test::kToneAppId;
const QString kNativeAppId = QStringLiteral("lk-native-player");

// A scene that keeps no app and does `others` to every other one.
SoundScene quiet(OthersRule others) {
    SoundScene scene;
    scene.id = QStringLiteral("quiet");
    scene.name = QStringLiteral("Quiet");
    scene.others = others;
    return scene;
}

}  // namespace

class TestStoreGraphs : public QObject {
    Q_OBJECT

private:
    QString recorder_;

private slots:
    void initTestCase() {
        recorder_ = lk::test::installTonePlayer();
        QVERIFY(!recorder_.isEmpty());
        // pw-play, PipeWire's own player, as an app of its own.
        QFile entry(qEnvironmentVariable("XDG_DATA_HOME") + "/applications/" + kNativeAppId +
                    ".desktop");
        QVERIFY(entry.open(QIODevice::WriteOnly));
        QVERIFY(entry.write("[Desktop Entry]\nType=Application\nName=Native Player\nExec=pw-play "
                            "%f\n") > 0);
    }
    void cleanup() { lk::test::forgetChoices(); }

    void loopbackMakesNoSystemRow() {
        AudioRig rig;
        QVERIFY(rig.start(QStringLiteral("pw-loopback"),
                          {QStringLiteral("-m"), QStringLiteral("[ FL FR ]"),
                           QStringLiteral("--capture-props=media.class=Audio/Sink "
                                          "node.name=plumbing")}));
        QVERIFY(QTest::qWaitFor(
            [] { return AudioRig::nodes().contains(QLatin1String("\"plumbing\"")); }, 5000));
        rig.play(rig.tone(), {QStringLiteral("--device=plumbing")});
        Program program;
        QTRY_VERIFY_WITH_TIMEOUT(playing(program.store, kAppId), 5000);
        QTest::qWait(300);
        QVERIFY(program.store.system().isEmpty());
    }

    void pinnedAppIsUnchangeableNotAPermissionProblem() {
        AudioRig rig;
        rig.record(recorder_);
        rig.play(rig.tone(), {QStringLiteral("--property=node.dont-reconnect=true")});
        Program program;
        QTRY_VERIFY_WITH_TIMEOUT(playing(program.store, kAppId), 5000);
        program.store.apply(Setting{true, 1.0}, kAppId);
        QTRY_COMPARE_WITH_TIMEOUT(program.store.unchangeableIDs(), QStringList{kAppId}, 3000);
        QCOMPARE(program.store.problem(), std::nullopt);
        QCOMPARE(program.store.permission()->status(), AudioPermission::Status::granted);
        const double level = rig.levelAhead();
        QVERIFY2(std::abs(level - AudioRig::kFullRms) < 0.01, qPrintable(QString::number(level)));
        // Unmuted, nothing is wanted of it any more.
        program.store.apply(Setting{false, 1.0}, kAppId);
        QVERIFY(program.store.unchangeableIDs().isEmpty());
    }

    // A pinned app beside a player with no entry ("Other system audio"): a scene that lowers
    // every other source lowers the plain one and leaves the pinned one be, and its row says
    // it cannot be changed.
    void sceneLowersEveryOtherAppBesideAPinnedOne() {
        AudioRig rig;
        rig.record(recorder_);
        const QString player = qEnvironmentVariable("LK_PW_SESSION_DIR") + "/lk-player";
        QFile::remove(player);
        QVERIFY(QFile::copy(QStringLiteral("/usr/bin/pacat"), player));
        rig.play(rig.tone(440), {QStringLiteral("--property=node.dont-reconnect=true")});
        rig.start(player, {QStringLiteral("--playback"), QStringLiteral("--file-format=wav"),
                           rig.tone(660)});
        QVERIFY(rig.waitLevel([](double l) { return l > 0.45; }) > 0.45);
        Program program;
        QTRY_VERIFY_WITH_TIMEOUT(playing(program.store, kAppId), 5000);
        program.store.activate(quiet(OthersRule::lowered));
        QVERIFY(program.store.globalTap());
        const double expected = std::hypot(AudioRig::kFullRms, AudioRig::kFullRms * 0.2);
        const double level =
            rig.waitLevel([&](double l) { return std::abs(l - expected) < 0.01; }, 3000);
        qInfo("pinned at full and the other lowered: %.4f (expected %.4f)", level, expected);
        QVERIFY2(std::abs(level - expected) < 0.01, qPrintable(QString::number(level)));
        QCOMPARE(program.store.problem(), std::nullopt);
        QCOMPARE(program.store.unchangeableIDs(), QStringList{kAppId});
        program.store.deactivateScene();
        QVERIFY(program.store.unchangeableIDs().isEmpty());
        QVERIFY(rig.waitLevel([](double l) { return l > 0.45; }) > 0.45);
    }

    // A muted app plays on a headset that is the default output, and the headset is unplugged:
    // the app lands on the speakers and is never heard there. A native player's stream is
    // handed over by steps; a scene that mutes every other app has the global tap instead.
    void mutedAppOnAnUnpluggedHeadsetStaysSilent_data() {
        QTest::addColumn<bool>("native");
        QTest::addColumn<bool>("byScene");
        QTest::newRow("pulse client") << false << false;
        QTest::newRow("native client") << true << false;
        QTest::newRow("native client, by a scene") << true << true;
    }
    void mutedAppOnAnUnpluggedHeadsetStaysSilent() {
        QFETCH(bool, native);
        QFETCH(bool, byScene);
        AudioRig::Headset headset;
        QVERIFY(headset.plug(true));
        AudioRig rig;
        rig.record(recorder_, QStringLiteral("speakers.monitor"), true);
        const QString id = native ? kNativeAppId : kAppId;
        if (native) {
            rig.start(QStringLiteral("pw-play"), {rig.tone(440, 60)});
        } else {
            rig.play(rig.tone(440, 60));
        }
        Program program;
        QTRY_VERIFY_WITH_TIMEOUT(playing(program.store, id), 5000);
        const auto tapped = [&] {
            return byScene ? program.store.globalTap() != nullptr
                           : program.store.taps().count(id) > 0;
        };
        if (byScene) {
            program.store.activate(quiet(OthersRule::muted));
        } else {
            program.store.apply(Setting{true, 1.0}, id);
        }
        QTRY_VERIFY_WITH_TIMEOUT(tapped(), 3000);
        QTest::qWait(1000);

        const qint64 mark = rig.frames();
        headset.unplug();
        QTest::qWait(3000);
        const double loudest = rig.loudestSince(mark);
        qInfo("loudest 20 ms on the speakers after the unplug: %f", loudest);
        QVERIFY2(loudest < 1e-3, qPrintable(QString::number(loudest)));
        QVERIFY(tapped());
        QCOMPARE(program.store.problem(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestStoreGraphs)
#include "tst_store_graphs.moc"
