// One tap started and stopped over and over on a process that keeps streaming into it, alone
// and then beside a steady tap on another process that plays through the same outputs: the
// real-time callback must never run into a filter being torn down, nor into buffers that are
// gone, nor into outputs another tap is leaving. Runs under AddressSanitizer and, in the
// real-time stage, under ThreadSanitizer.
#include <sys/wait.h>
#include <unistd.h>

#include <QtTest>
#include <csignal>

#include "AudioRig.h"
#include "audio/AppVolumeTap.h"
#include "audio/AudioError.h"
#include "audio/AudioObject.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"

using namespace lk;
using lk::test::AudioRig;

namespace {

// Children are started with fork(): QProcess starts them with a vfork-style clone that shares
// our memory, and the child's calls then write into ThreadSanitizer's state of this process
// behind its back (its own vfork interceptor turns vfork into fork for that reason), which
// shows up as races on this test's stack and descriptors.
pid_t spawn(const QStringList& command) {
    std::vector<QByteArray> args;
    for (const QString& a : command) {
        args.push_back(a.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

}  // namespace

class TestPipeWireTapCycle : public QObject {
    Q_OBJECT

private slots:
    void startAndStopWhileTheAppStreams() {
        const int rounds = qEnvironmentVariableIntValue("LK_TAP_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("LK_TAP_ROUNDS")
                               : 1000;
        PipeWireAudioHardware hw(::getpid());
        QVERIFY(hw.waitForConnection(std::chrono::seconds(5)));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString tone = dir.filePath(QStringLiteral("tone.wav"));
        const pid_t sox =
            spawn({QStringLiteral("sox"), QStringLiteral("-n"), QStringLiteral("-r"),
                   QStringLiteral("48000"), QStringLiteral("-c"), QStringLiteral("2"),
                   QStringLiteral("-b"), QStringLiteral("16"), tone, QStringLiteral("synth"),
                   QStringLiteral("120"), QStringLiteral("sine"), QStringLiteral("440"),
                   QStringLiteral("vol"), QStringLiteral("0.5")});
        int status = 0;
        QVERIFY(sox > 0 && ::waitpid(sox, &status, 0) == sox && WIFEXITED(status) &&
                WEXITSTATUS(status) == 0);
        const pid_t app = spawn({QStringLiteral("paplay"), tone});
        const pid_t other = spawn({QStringLiteral("paplay"), tone});
        QVERIFY(app > 0 && other > 0);
        const auto reap = qScopeGuard([app, other] {
            for (const pid_t pid : {app, other}) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        });
        AudioObjectID object = 0;
        AudioObjectID otherObject = 0;
        AudioRig::waitProcesses(hw, [&](const QList<AudioProcess>& list) {
            for (const auto& p : list) {
                if (p.pid == app && p.isPlaying) {
                    object = p.objectID;
                } else if (p.pid == other && p.isPlaying) {
                    otherObject = p.objectID;
                }
            }
            return object != 0 && otherObject != 0;
        });
        QVERIFY(object != 0 && otherObject != 0);
        AudioObject system(hw, kAudioObjectSystemObject);
        const AudioObjectID output = system.read<AudioObjectID>(audio::kDefaultOutputDevice, 0);
        QVERIFY(output != 0);

        QElapsedTimer t;
        t.start();
        int started = 0;
        int heard = 0;  // rounds whose callback rendered the app's tone
        std::unique_ptr<AppVolumeTap> steady;
        for (int i = 0; i < rounds; ++i) {
            if (i == rounds / 2) {
                steady = std::make_unique<AppVolumeTap>(hw, std::set<AudioObjectID>{otherObject},
                                                        output, false, 0.5f);
                steady->start();
            }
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
            if (tap.peak() > 0.1f) {
                ++heard;
            }
        }
        qInfo("FIGURE %d tap start/stop rounds (%d started, %d rendered the app) in %lld ms",
              rounds, started, heard, t.elapsed());
        QCOMPARE(started, rounds);
        // Without cycles running against the start/stop, the rounds would prove nothing.
        QVERIFY(heard > 0);
        QVERIFY(steady->peak() > 0.1f);
        steady->stop();
        QCOMPARE(::waitpid(app, &status, WNOHANG), 0);  // still playing
        QTRY_COMPARE_WITH_TIMEOUT(
            hw.leftovers(), QStringLiteral("0 catch sinks, 0 aggregate devices, 0 moved streams"),
            PipeWireAudioHardware::kLingerMs * 3);
    }
};

QTEST_GUILESS_MAIN(TestPipeWireTapCycle)
#include "tst_pipewire_tapcycle.moc"
