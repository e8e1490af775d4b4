// The hardware's own lifecycle on a real PipeWire: it comes up without waiting on the server
// and its listeners hear the processes once the server has answered; an aggregate device the
// server cannot finish after deviceStart() returned tells its listeners, also one added late.
#include <signal.h>
#include <unistd.h>

#include <QTest>

#include "AudioRig.h"
#include "SessionDaemon.h"
#include "audio/AppVolumeTap.h"
#include "audio/AudioObject.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"

using namespace lk;
using lk::test::AudioRig;

class TestPipeWireLifecycle : public QObject {
    Q_OBJECT

private slots:
    void comesUpWithoutWaitingAndTellsTheListeners() {
        AudioRig rig;
        QProcess* app = rig.play(rig.tone());
        QVERIFY(app);
        PipeWireAudioHardware hw(::getpid());
        QVERIFY(!hw.isConnected());  // the server has not answered yet, and nobody waited
        QObject context;
        int heard = 0;
        QCOMPARE(hw.addPropertyListener(kAudioObjectSystemObject,
                                        PropertyAddress{audio::kProcessObjectList}, &context,
                                        [&] { ++heard; }),
                 audio::kNoError);
        QTRY_VERIFY_WITH_TIMEOUT(heard > 0, 3000);
        QVERIFY(hw.isConnected());
        QVERIFY(AudioRig::playingObject(hw, app) != 0);
    }

    void deviceNotFinishedTellsItsListeners() {
        const qint64 daemon = lk::test::sessionDaemon();
        QVERIFY(daemon > 0);
        AudioRig rig;
        QProcess* app = rig.play(rig.tone());
        PipeWireAudioHardware hw(::getpid());
        QVERIFY(hw.waitForConnection(std::chrono::seconds(5)));
        const AudioObjectID process = AudioRig::playingObject(hw, app);
        QVERIFY(process != 0);
        AppVolumeTap tap(hw, {process}, AudioObject::system(hw).defaultOutputDevice(), false, 0);
        tap.start();
        QObject context;
        int heard = 0;
        QCOMPARE(tap.listenForFailure(&context, [&] { ++heard; }), audio::kNoError);
        QCOMPARE(tap.failure(), audio::kNoError);

        ::kill(pid_t(daemon), SIGSTOP);
        const bool failed = QTest::qWaitFor([&] { return heard > 0; }, 4000);
        ::kill(pid_t(daemon), SIGCONT);
        QVERIFY(failed);
        QCOMPARE(heard, 1);
        QCOMPARE(tap.failure(), audio::kUnspecifiedError);
        int lateHeard = 0;
        QCOMPARE(tap.listenForFailure(&context, [&] { ++lateHeard; }), audio::kNoError);
        QTRY_COMPARE_WITH_TIMEOUT(lateHeard, 1, 1000);
        QCOMPARE(heard, 1);  // told once
        tap.stop();
    }
};

QTEST_GUILESS_MAIN(TestPipeWireLifecycle)
#include "tst_pipewire_lifecycle.moc"
