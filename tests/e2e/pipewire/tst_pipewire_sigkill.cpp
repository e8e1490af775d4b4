// A separate process holding a tap is killed with SIGKILL: the app must be back at full level
// within 2 s, with no node of ours left and nothing remembered for its next launch. Also
// measures the CPU of that process while its tap runs at quantum 256.
#include <unistd.h>
#include <QtTest>
#include <csignal>

#include "AudioRig.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"

using namespace lk;
using lk::test::AudioRig;

namespace {

double cpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray line = f.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
           double(sysconf(_SC_CLK_TCK));
}

QString pwNodes() {
    QProcess p;
    p.start(QStringLiteral("pw-cli"), {QStringLiteral("ls"), QStringLiteral("Node")});
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

class TestPipeWireSigkill : public QObject {
    Q_OBJECT

private slots:
    void killedTapHolderGivesTheAppBack() {
        const QString holderPath = qEnvironmentVariable("LK_TAP_HOLDER");
        QVERIFY2(QFile::exists(holderPath), "LK_TAP_HOLDER names the helper");
        AudioRig::run(QStringLiteral("pw-metadata"),
                      {QStringLiteral("-n"), QStringLiteral("settings"), QStringLiteral("0"),
                       QStringLiteral("clock.force-quantum"), QStringLiteral("256")});
        AudioRig rig;
        rig.record();
        QProcess* app = rig.play(rig.tone());
        QVERIFY(rig.waitLevel([](double l) { return l > 0.3; }) > 0.3);

        QProcess* holder =
            rig.start(holderPath, {QString::number(app->processId()), QStringLiteral("0")});
        QVERIFY(holder);
        holder->setProcessChannelMode(QProcess::SeparateChannels);
        QTRY_VERIFY_WITH_TIMEOUT(holder->canReadLine() || holder->state() == QProcess::NotRunning,
                                 5000);
        QCOMPARE(holder->readLine().trimmed(), QByteArray("ready"));
        const double muted = rig.levelAhead();
        QVERIFY2(muted < 1e-4, qPrintable(QString::number(muted)));
        QVERIFY(pwNodes().contains(QStringLiteral("larkspindle.tap.catch")));

        // CPU of the whole holder process while its tap runs.
        const double cpu0 = cpuSeconds(holder->processId());
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(3000);
        const double cpu = (cpuSeconds(holder->processId()) - cpu0) / (wall.elapsed() / 1000.0);
        qInfo("FIGURE tap holder CPU at quantum 256: %.2f %% of a core (ASan build: %s)", cpu * 100,
              LK_ASAN_BUILD ? "yes" : "no");

        const qint64 killedAt = rig.frames();
        ::kill(pid_t(holder->processId()), SIGKILL);
        holder->waitForFinished(2000);
        // First 10 ms window at full level after the kill.
        QVERIFY(rig.waitFrames(killedAt + 2 * AudioRig::kRate, 5000));
        const auto s = rig.samples(killedAt, killedAt + 2 * AudioRig::kRate);
        const std::size_t window = AudioRig::kRate / 100 * AudioRig::kChannels;
        qint64 backAt = -1;
        for (std::size_t i = 0; i + window <= s.size(); i += AudioRig::kChannels * 48) {
            std::vector<float> part(s.begin() + qint64(i), s.begin() + qint64(i + window));
            if (AudioRig::rms(part) > 0.3) {
                backAt = qint64(i / AudioRig::kChannels);
                break;
            }
        }
        QVERIFY2(backAt >= 0, "the app is not back within 2 s");
        qInfo("FIGURE SIGKILL recovery: full level %.1f ms after the kill was recorded",
              backAt * 1000.0 / AudioRig::kRate);
        QTRY_VERIFY_WITH_TIMEOUT(!pwNodes().contains(QStringLiteral("larkspindle")), 2000);

        // The dead tap's routing entry outlives it; a new connection clears it.
        auto routing = [] {
            QProcess dump;
            dump.start(QStringLiteral("pw-metadata"),
                       {QStringLiteral("-n"), QStringLiteral("default")});
            dump.waitForFinished(3000);
            return QString::fromUtf8(dump.readAllStandardOutput());
        };
        const bool staleSeen = routing().contains(QStringLiteral("target.object"));
        qInfo("stale routing entry after SIGKILL: %s", staleSeen ? "yes" : "no");
        {
            PipeWireAudioHardware hw(::getpid());
            QVERIFY(hw.waitForConnection(std::chrono::seconds(5)));
        }
        const QString after = routing();
        QVERIFY2(!after.contains(QStringLiteral("target.object")), qPrintable(after));
        // Clearing it also makes the session manager forget the tap as the app's target.
        QTRY_VERIFY_WITH_TIMEOUT(
            !AudioRig::rememberedTargets().contains(QStringLiteral("larkspindle")), 3000);

        // Nothing remembered: the next launch plays at full level.
        app->kill();
        app->waitForFinished();
        QProcess* again = rig.play(rig.tone());
        QVERIFY(again);
        const double level = rig.waitLevel([](double l) { return l > 0.34; });
        QVERIFY2(std::abs(level - AudioRig::kFullRms) < 0.01, qPrintable(QString::number(level)));
    }
};

QTEST_GUILESS_MAIN(TestPipeWireSigkill)
#include "tst_pipewire_sigkill.moc"
