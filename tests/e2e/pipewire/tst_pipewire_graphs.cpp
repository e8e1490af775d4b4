// Graphs real desktops have, against a real PipeWire: a loopback or filter-chain sink that an
// app plays through, and a stream pinned to its device. Their plumbing is nobody's process and
// never moves into a tap; a pinned stream fails a per-source tap with its own status and is
// left out of the global tap, which still takes every other app.
#include <unistd.h>
#include <QtTest>

#include "AudioRig.h"
#include "audio/AppVolumeTap.h"
#include "audio/AudioError.h"
#include "audio/AudioObject.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"

using namespace lk;
using lk::test::AudioRig;

namespace {

// A filter-chain sink as a desktop's equaliser makes one: its own pipewire process.
const char* kEqualiserConf = R"(
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-filter-chain
      args = {
          node.description = "Equaliser"
          filter.graph = {
              nodes = [ { type = builtin name = eq label = bq_peaking
                          control = { "Freq" = 1000.0 "Q" = 1.0 "Gain" = 0.0 } } ]
          }
          audio.channels = 2
          audio.position = [ FL FR ]
          capture.props = { node.name = "plumbing" media.class = Audio/Sink }
          playback.props = { node.name = "plumbing.out" node.passive = true }
      }
    }
]
)";

bool lists(const QList<AudioProcess>& list, qint64 pid) {
    return std::any_of(list.begin(), list.end(),
                       [&](const AudioProcess& p) { return p.pid == pid; });
}

}  // namespace

class TestPipeWireGraphs : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PipeWireAudioHardware> hw_;
    QTemporaryDir dir_;

    AudioObjectID output() {
        return AudioObject::system(*hw_).read<AudioObjectID>(audio::kDefaultOutputDevice, 0);
    }

    // Starts the plumbing named by `kind` with a sink called "plumbing"; its process.
    QProcess* startPlumbing(AudioRig& rig, const QString& kind) {
        QProcess* p = nullptr;
        if (kind == QLatin1String("loopback")) {
            p = rig.start(QStringLiteral("pw-loopback"),
                          {QStringLiteral("-m"), QStringLiteral("[ FL FR ]"),
                           QStringLiteral("--capture-props=media.class=Audio/Sink "
                                          "node.name=plumbing")});
        } else {
            const QString conf = dir_.filePath(QStringLiteral("equaliser.conf"));
            QFile f(conf);
            if (!f.open(QIODevice::WriteOnly) || f.write(kEqualiserConf) < 0) {
                return nullptr;
            }
            f.close();
            p = rig.start(QStringLiteral("pipewire"), {QStringLiteral("-c"), conf});
        }
        const bool shown = QTest::qWaitFor(
            [] { return AudioRig::nodes().contains(QLatin1String("\"plumbing\"")); }, 5000);
        return shown ? p : nullptr;
    }

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        hw_ = std::make_unique<PipeWireAudioHardware>(::getpid());
        QVERIFY(hw_->waitForConnection(std::chrono::seconds(5)));
    }
    void cleanup() { hw_.reset(); }

    void plumbingIsNeverAnAppNorTapped_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pw-loopback sink") << "loopback";
        QTest::newRow("filter-chain sink") << "filter-chain";
    }
    // One app plays through the plumbing, another plays plainly. A global tap that keeps the
    // first and mutes everything else must leave the plumbing's own stream where it plays,
    // or the kept app falls silent with the rest.
    void plumbingIsNeverAnAppNorTapped() {
        QFETCH(QString, kind);
        AudioRig rig;
        rig.record();
        QProcess* plumbing = startPlumbing(rig, kind);
        QVERIFY(plumbing);
        QProcess* through = rig.play(rig.tone(440), {QStringLiteral("--device=plumbing")});
        QProcess* plain = rig.play(rig.tone(660));
        const AudioObjectID throughObject = AudioRig::playingObject(*hw_, through);
        QVERIFY(throughObject != 0 && AudioRig::playingObject(*hw_, plain) != 0);
        QVERIFY(rig.waitLevel([](double l) { return l > 0.45; }) > 0.45);  // both tones

        // The plumbing's process owns no app stream: no process object, so no row either.
        QVERIFY(AudioRig::waitProcesses(*hw_, [&](const QList<AudioProcess>& list) {
            return lists(list, through->processId()) && lists(list, plain->processId()) &&
                   !lists(list, plumbing->processId());
        }));

        AppVolumeTap global(*hw_, {throughObject}, output(), true, 0.0f);
        global.start();
        const double kept =
            rig.waitLevel([](double l) { return std::abs(l - AudioRig::kFullRms) < 0.01; }, 2000);
        qInfo("%s: kept app through it %.4f (one full tone %.4f)", qPrintable(kind), kept,
              AudioRig::kFullRms);
        QVERIFY2(std::abs(kept - AudioRig::kFullRms) < 0.01, qPrintable(QString::number(kept)));
        // Nothing of the plumbing was moved: the only routing of ours is the plain app's.
        const QString routing = AudioRig::routing();
        QCOMPARE(routing.count(QLatin1String("target.object")), 1);

        global.stop();
        QVERIFY(rig.waitLevel([](double l) { return l > 0.45; }) > 0.45);
    }

    // A stream pinned to its device (node.dont-reconnect) beside a plain player.
    void pinnedStreamIsLeftOutOfTheGlobalTapAndRefusesItsOwn() {
        AudioRig rig;
        rig.record();
        QProcess* pinned =
            rig.play(rig.tone(440), {QStringLiteral("--property=node.dont-reconnect=true")});
        QProcess* plain = rig.play(rig.tone(660));
        const AudioObjectID pinnedObject = AudioRig::playingObject(*hw_, pinned);
        QVERIFY(pinnedObject != 0 && AudioRig::playingObject(*hw_, plain) != 0);

        // Per-source: a status of its own, nothing changed, the app still plays.
        AppVolumeTap own(*hw_, {pinnedObject}, output(), false, 0.0f);
        OSStatus status = 0;
        try {
            own.start();
        } catch (const AudioError& e) {
            status = e.status();
        }
        own.stop();
        QCOMPARE(status, audio::kStreamUnmovableError);
        QVERIFY(rig.waitLevel([](double l) { return l > 0.45; }) > 0.45);

        // Global, excluding nobody: it starts, the plain app falls silent, the pinned one
        // plays on.
        AppVolumeTap global(*hw_, {}, output(), true, 0.0f);
        global.start();
        const double left =
            rig.waitLevel([](double l) { return std::abs(l - AudioRig::kFullRms) < 0.01; }, 2000);
        QVERIFY2(std::abs(left - AudioRig::kFullRms) < 0.01, qPrintable(QString::number(left)));
        global.stop();
        QVERIFY(rig.waitLevel([](double l) { return l > 0.45; }) > 0.45);
        QVERIFY(pinned->state() == QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestPipeWireGraphs)
#include "tst_pipewire_graphs.moc"
