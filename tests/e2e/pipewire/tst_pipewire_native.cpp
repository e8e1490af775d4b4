// A native PipeWire player (pw-play, its stream made by libpipewire in its own process) tapped
// and let go again and again: it must outlive every round and be heard at its level after each.
#include <unistd.h>
#include <QtTest>

#include "AudioRig.h"
#include "audio/AppVolumeTap.h"
#include "audio/AudioObject.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"

using namespace lk;
using lk::test::AudioRig;

// Plays one tone through pw-play and, in twenty rounds, builds a tap at 0 on it, waits for the
// recorded level to sink to silence, stops the tap and waits for the full level again. The process
// object is looked up once, before the rounds, so its id has to stay usable through all of them.
class TestPipeWireNative : public QObject {
    Q_OBJECT

private slots:
    void nativePlayerSurvivesTapRounds() {
        PipeWireAudioHardware hw(::getpid());
        QVERIFY(hw.waitForConnection(std::chrono::seconds(5)));
        AudioRig rig;
        rig.record();
        QProcess* player = rig.start(QStringLiteral("pw-play"), {rig.tone(440, 120)});
        QVERIFY(player);
        const AudioObjectID object = AudioRig::playingObject(hw, player);
        QVERIFY(object != 0);
        // Used both to wait and to judge the level that waitLevel returns, so a wait that ends
        // without a match still fails the check.
        const auto full = [](double l) { return std::abs(l - AudioRig::kFullRms) < 0.02; };
        QVERIFY(full(rig.waitLevel(full)));
        for (int round = 0; round < 20; ++round) {
            AppVolumeTap tap(hw, {object}, AudioObject::system(hw).defaultOutputDevice(), false,
                             0.0f);
            tap.start();
            QVERIFY2(AudioRig::waitHeard(tap),
                     qPrintable(QStringLiteral("round %1: not heard, player %2")
                                    .arg(round)
                                    .arg(player->state() == QProcess::Running
                                             ? QStringLiteral("running")
                                             : QString::number(player->exitCode()))));
            // Silence alone could also mean a dead player, which is why the tap has to be heard
            // first.
            const double tapped = rig.waitLevel([](double l) { return l < 0.01; });
            QVERIFY2(tapped < 0.01,
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(tapped)));
            tap.stop();
            const double back = rig.waitLevel(full);
            // Checked before the level, so that a player that exited is reported with its exit
            // code and not just as a low level.
            QVERIFY2(player->state() == QProcess::Running,
                     qPrintable(QStringLiteral("round %1: the player died, exit %2")
                                    .arg(round)
                                    .arg(player->exitCode())));
            QVERIFY2(full(back), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(back)));
        }
    }
};

QTEST_GUILESS_MAIN(TestPipeWireNative)
#include "tst_pipewire_native.moc"
