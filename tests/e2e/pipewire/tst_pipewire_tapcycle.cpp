// One tap started and stopped over and over on a process that keeps streaming into it: the
// real-time callback must never run into a filter being torn down, nor into buffers that are
// gone. Runs under AddressSanitizer (and ThreadSanitizer in the real-time build).
#include <unistd.h>
#include <QtTest>

#include "AudioRig.h"
#include "audio/AppVolumeTap.h"
#include "audio/AudioError.h"
#include "audio/AudioObject.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"

using namespace lk;
using lk::test::AudioRig;

class TestPipeWireTapCycle : public QObject {
    Q_OBJECT

private slots:
    void startAndStopWhileTheAppStreams() {
        const int rounds = qEnvironmentVariableIntValue("LK_TAP_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("LK_TAP_ROUNDS")
                               : 1000;
        PipeWireAudioHardware hw(::getpid());
        QVERIFY(hw.isConnected());
        AudioRig rig;
        QProcess* app = rig.play(rig.tone(440, 120));
        const AudioObjectID object = AudioRig::playingObject(hw, app);
        QVERIFY(object != 0);
        AudioObject system(hw, kAudioObjectSystemObject);
        const AudioObjectID output = system.read<AudioObjectID>(audio::kDefaultOutputDevice, 0);
        QVERIFY(output != 0);

        QElapsedTimer t;
        t.start();
        int started = 0;
        for (int i = 0; i < rounds; ++i) {
            AppVolumeTap tap(hw, {object}, output, false, (i % 3) * 0.4f);
            try {
                tap.start();
                ++started;
            } catch (const AudioError& e) {
                qWarning("round %d: %s", i, qPrintable(e.text()));
            }
            tap.setTargetGain(0.5f);
            // Some rounds let cycles run, some stop at once.
            if (i % 4 == 0) {
                QTest::qWait(5);
            }
            tap.stop();
        }
        qInfo("FIGURE %d tap start/stop rounds (%d started) in %lld ms", rounds, started,
              t.elapsed());
        QCOMPARE(started, rounds);
        QVERIFY(app->state() == QProcess::Running);
        QTRY_COMPARE_WITH_TIMEOUT(
            hw.leftovers(), QStringLiteral("0 tap sinks, 0 aggregate devices, 0 moved streams"),
            PipeWireAudioHardware::kLingerMs * 3);
    }
};

QTEST_GUILESS_MAIN(TestPipeWireTapCycle)
#include "tst_pipewire_tapcycle.moc"
