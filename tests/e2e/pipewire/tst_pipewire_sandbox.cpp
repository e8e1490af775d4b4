// Sandboxed players (bwrap --unshare-pid, as flatpak runs apps) against a real PipeWire: each
// is its host pid, two sandboxed apps that both see themselves as pid 2 never collide, and a
// tap on one takes that one alone.
#include <unistd.h>
#include <QtTest>

#include "AudioRig.h"
#include "audio/AppVolumeTap.h"
#include "audio/AudioObject.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"

using namespace lk;
using lk::test::AudioRig;

namespace {

// Every process below `pid`, from the kernel's lists of children.
QSet<qint64> descendants(qint64 pid) {
    QSet<qint64> out;
    QList<qint64> todo{pid};
    while (!todo.isEmpty()) {
        const qint64 next = todo.takeFirst();
        QDir tasks(QStringLiteral("/proc/%1/task").arg(next));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(tasks.filePath(task + "/children"));
            if (!f.open(QIODevice::ReadOnly)) {
                continue;
            }
            for (const QByteArray& child : f.readAll().split(' ')) {
                if (const qint64 id = child.trimmed().toLongLong(); id > 0 && !out.contains(id)) {
                    out.insert(id);
                    todo.append(id);
                }
            }
        }
    }
    return out;
}

}  // namespace

class TestPipeWireSandbox : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PipeWireAudioHardware> hw_;

    // A player in a pid namespace of its own: a native PipeWire one (pw-play), or a pulse one
    // (pacat, as `program`), the kind that reaches PipeWire through pipewire-pulse.
    QProcess* sandboxed(AudioRig& rig, const QString& kind, const QString& program,
                        const QString& file) {
        QStringList args{QStringLiteral("--dev-bind"), QStringLiteral("/"), QStringLiteral("/"),
                         QStringLiteral("--unshare-pid"), QStringLiteral("--die-with-parent")};
        if (kind == QLatin1String("native")) {
            args << QStringLiteral("pw-play") << file;
        } else {
            args << program << QStringLiteral("--playback") << QStringLiteral("--file-format=wav")
                 << file;
        }
        return rig.start(QStringLiteral("bwrap"), args);
    }

    // The process object of the one player below `sandbox`, once it plays.
    AudioObjectID playingBelow(const QProcess* sandbox, std::int32_t& hostPid) {
        AudioObjectID id = 0;
        AudioRig::waitProcesses(*hw_, [&](const QList<AudioProcess>& list) {
            const QSet<qint64> inside = descendants(sandbox->processId());
            for (const AudioProcess& p : list) {
                if (p.isPlaying && inside.contains(p.pid)) {
                    id = p.objectID;
                    hostPid = p.pid;
                }
            }
            return id != 0;
        });
        return id;
    }

private slots:
    void init() {
        hw_ = std::make_unique<PipeWireAudioHardware>(::getpid());
        QVERIFY(hw_->waitForConnection(std::chrono::seconds(5)));
    }
    void cleanup() { hw_.reset(); }

    void sandboxedPlayersAreTheirHostPidsAndTappedAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("native clients (pipewire.sec.pid)") << "native";
        QTest::newRow("pulse clients (found among the processes)") << "pulse";
    }
    // Two sandboxes that both see their player as pid 2, beside a plain player.
    void sandboxedPlayersAreTheirHostPidsAndTappedAlone() {
        QFETCH(QString, kind);
        AudioRig rig;
        rig.record();
        // Two different apps: a second program under its own name.
        const QString other = qEnvironmentVariable("LK_PW_SESSION_DIR") + "/lk-player";
        QFile::remove(other);
        QVERIFY(QFile::copy(QStringLiteral("/usr/bin/pacat"), other));
        QProcess* first = sandboxed(rig, kind, QStringLiteral("pacat"), rig.tone(440));
        QProcess* second = sandboxed(rig, kind, other, rig.tone(660));
        QProcess* plain = rig.play(rig.tone(880));
        QVERIFY(first && second && plain);

        std::int32_t firstPid = 0, secondPid = 0;
        const AudioObjectID firstObject = playingBelow(first, firstPid);
        const AudioObjectID secondObject = playingBelow(second, secondPid);
        QVERIFY(firstObject != 0 && secondObject != 0 && AudioRig::playingObject(*hw_, plain));
        QVERIFY(firstObject != secondObject);
        QVERIFY2(firstPid > 2 && secondPid > 2 && firstPid != secondPid,
                 qPrintable(QStringLiteral("%1 %2").arg(firstPid).arg(secondPid)));
        // Nothing is listed under the pid the players see inside.
        QVERIFY(!AudioRig::processOf(*hw_, 2));

        const double three = std::sqrt(3.0) * AudioRig::kFullRms;
        QVERIFY(rig.waitLevel([&](double l) { return std::abs(l - three) < 0.02; }) > 0.55);
        AppVolumeTap tap(*hw_, {firstObject}, AudioObject::system(*hw_).defaultOutputDevice(),
                         false, 0.0f);
        tap.start();
        // One of three tones gone: the other sandbox and the plain player play on.
        const double two = std::sqrt(2.0) * AudioRig::kFullRms;
        const double level = rig.waitLevel([&](double l) { return std::abs(l - two) < 0.02; });
        qInfo("three tones %.4f, one sandbox tapped at 0: %.4f (two tones %.4f)", three, level,
              two);
        QVERIFY2(std::abs(level - two) < 0.02, qPrintable(QString::number(level)));
        tap.stop();
        QVERIFY(rig.waitLevel([&](double l) { return std::abs(l - three) < 0.02; }) > 0.55);
    }
};

QTEST_GUILESS_MAIN(TestPipeWireSandbox)
#include "tst_pipewire_sandbox.moc"
