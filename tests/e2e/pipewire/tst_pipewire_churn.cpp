// A muted row whose processes come and go many times a second (short sounds, each its own
// process), with the store on the real Linux platform: nothing crashes, and the row stays silent
// while its tap follows the churn. First without any recorder on the sink, so the graph suspends
// and resumes between clips; then with a meter recording the speakers. In the metered phase one
// long-lived player of the row plays a low tone and the short clips a high one, so the low tone
// shows whether the row's tap ever lets go of a stream while it is replaced, and the rest how
// long a new process is heard before its stream is routed.
#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>
#include <set>

#include "AudioRig.h"
#include "OwnCpu.h"
#include "app/LinuxServices.h"
#include "audio/AudioPermission.h"
#include "store/AudioStore.h"

using namespace lk;
using lk::test::AudioRig;

namespace {

// Where the desktop puts a player that no desktop entry claims: its own row named after the
// program (paplay is a link to pacat, so either name), or with the system's other audio. All
// are muted.
const QStringList kRows{QStringLiteral("paplay"), QStringLiteral("pacat"),
                        QStringLiteral("system:Other system audio")};
constexpr int kSteadyHz = 100;  // the long-lived player; the clips play 5 kHz, faded in and out

// The level of one frequency in a Hann-windowed block of one channel, as the RMS of a sine of
// that amplitude (a 0.5 sine reads 0.3536 at its own frequency).
double toneLevel(const std::vector<float>& s, std::size_t first, std::size_t frames, int channel,
                 double hz) {
    double re = 0;
    double im = 0;
    double window = 0;
    for (std::size_t k = 0; k < frames; ++k) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(k) / double(frames - 1));
        const double v = w * s[(first + k) * lk::test::AudioRig::kChannels + std::size_t(channel)];
        const double phase = 2 * M_PI * hz * double(k) / lk::test::AudioRig::kRate;
        re += v * std::cos(phase);
        im += v * std::sin(phase);
        window += w;
    }
    return 2 * std::hypot(re, im) / window / std::sqrt(2.0);
}

}  // namespace

class TestPipeWireChurn : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::size_t failed_ = 0;  // the most failed process sets the store held at once
    QSet<QString> keys_;      // every key the store gave a process, for a failure's message

    static int meteredSeconds() {
        const int seconds = qEnvironmentVariableIntValue("LK_CHURN_SECONDS");
        return seconds > 0 ? seconds : 60;
    }

    // Two loops, each starting a player of a 100 ms clip every 70 ms.
    std::vector<std::unique_ptr<QProcess>> startLoops(const QString& clip) {
        std::vector<std::unique_ptr<QProcess>> loops;
        for (int i = 0; i < 2; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral("bash"),
                     {QStringLiteral("-c"),
                      QStringLiteral("while :; do paplay '%1' & sleep 0.07; done").arg(clip)});
            if (!p->waitForStarted(3000)) {
                return {};
            }
            loops.push_back(std::move(p));
            QTest::qWait(35);
        }
        return loops;
    }

    static void stopLoops(std::vector<std::unique_ptr<QProcess>>& loops) {
        for (auto& p : loops) {
            p->kill();
            p->waitForFinished(2000);
        }
        loops.clear();
    }

    // Runs the event loop for `seconds`, counting the distinct processes of the row and the
    // refreshes at which its tap was running.
    void churn(AudioStore& store, int seconds, std::set<std::int32_t>& pids, int& tapped,
               int& samples) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < seconds * 1000) {
            QTest::qWait(20);
            for (const AudioProcess& p : store.processes()) {
                if (kRows.contains(store.processKeys().value(p.objectID))) {
                    pids.insert(p.pid);
                }
                keys_.insert(store.processKeys().value(p.objectID));
            }
            ++samples;
            tapped += std::any_of(kRows.begin(), kRows.end(),
                                  [&](const QString& key) { return store.taps().count(key) > 0; })
                          ? 1
                          : 0;
            failed_ = std::max(failed_, store.failedTaps().size());
        }
    }

private slots:
    void mutedRowSurvivesAndStaysSilentThroughChurn() {
        QVERIFY(dir_.isValid());
        const QString clip = dir_.filePath(QStringLiteral("clip.wav"));
        AudioRig::run(QStringLiteral("sox"),
                      {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
                       QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                       QStringLiteral("16"), clip, QStringLiteral("synth"), QStringLiteral("0.1"),
                       QStringLiteral("sine"), QStringLiteral("5000"), QStringLiteral("vol"),
                       QStringLiteral("0.5"), QStringLiteral("fade"), QStringLiteral("0.01"),
                       QStringLiteral("0.1"), QStringLiteral("0.01")});

        const QString steady = dir_.filePath(QStringLiteral("steady.wav"));
        AudioRig::run(QStringLiteral("sox"),
                      {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
                       QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                       QStringLiteral("16"), steady, QStringLiteral("synth"),
                       QString::number(meteredSeconds() + 10), QStringLiteral("sine"),
                       QString::number(kSteadyHz), QStringLiteral("vol"), QStringLiteral("0.5")});

        LinuxServices services;
        const Platform& platform = services.platform();
        platform.defaults.setValue(QStringLiteral("muted"), QVariant(kRows).toList());
        AudioPermission::Shared privacy(platform.privacy);
        AudioStore store(AudioStore::Services{platform.audio, platform.process, platform.workspace,
                                              platform.catalog, platform.defaults, platform.clock,
                                              privacy});
        QVERIFY(store.muted().contains(kRows[0]) && store.muted().contains(kRows[1]));

        // Phase 1: nothing records the sink, so it suspends between clips.
        const int quietSeconds = qEnvironmentVariableIntValue("LK_CHURN_QUIET_SECONDS") > 0
                                     ? qEnvironmentVariableIntValue("LK_CHURN_QUIET_SECONDS")
                                     : 20;
        const int meteredSeconds = TestPipeWireChurn::meteredSeconds();
        std::set<std::int32_t> pids;
        int tapped = 0;
        int samples = 0;
        auto loops = startLoops(clip);
        QCOMPARE(loops.size(), std::size_t(2));
        churn(store, quietSeconds, pids, tapped, samples);
        qInfo(
            "FIGURE churn without a recorder: %d s alive, %zu processes of the row, tap up at "
            "%d of %d looks",
            quietSeconds, pids.size(), tapped, samples);
        QVERIFY2(pids.size() > std::size_t(quietSeconds * 10),
                 qPrintable(QStringLiteral("the load did not churn; keys seen: ") +
                            QStringList(keys_.begin(), keys_.end()).join(u' ')));
        QVERIFY(tapped > 0);
        stopLoops(loops);

        // Phase 2: a meter under another name records the speakers throughout.
        AudioRig rig;
        const QString meter = dir_.filePath(QStringLiteral("lk-meter"));
        QVERIFY(QFile::copy(QStringLiteral("/usr/bin/parec"), meter));
        rig.record(meter);
        QProcess* player = rig.play(steady);
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(store.processes().begin(), store.processes().end(),
                        [&](const AudioProcess& p) {
                            return p.pid == player->processId() &&
                                   kRows.contains(store.processKeys().value(p.objectID));
                        }),
            5000);
        QTest::qWait(500);
        pids.clear();
        tapped = samples = 0;
        const qint64 from = rig.frames();
        const double cpuFrom = test::ownCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        loops = startLoops(clip);
        QCOMPARE(loops.size(), std::size_t(2));
        churn(store, meteredSeconds, pids, tapped, samples);
        const double cpu = (test::ownCpuSeconds() - cpuFrom) / (double(wall.elapsed()) / 1000.0);
        stopLoops(loops);
        const qint64 to = rig.frames();
        QVERIFY(player->state() == QProcess::Running);
        if (qEnvironmentVariableIsSet("LK_CHURN_KEEP")) {
            QFile::copy(rig.recording(), qEnvironmentVariable("LK_CHURN_KEEP"));
        }

        // Blocks above -70 dBFS: the long-lived player's tone in 20 ms blocks, everything in
        // 10 ms ones. The second figure also counts how long each new process plays before the
        // store has attributed it and its stream reached the tap.
        const auto s = rig.samples(from, to);
        struct Count {
            int loud = 0;
            int run = 0;
            int longest = 0;
            double peakDb = -200;
            void add(double level) {
                const double db = level > 0 ? AudioRig::dB(level) : -200;
                peakDb = std::max(peakDb, db);
                run = db > -70 ? run + 1 : 0;
                loud += db > -70 ? 1 : 0;
                longest = std::max(longest, run);
            }
        } steadyCount, allCount;
        const std::size_t frames = s.size() / AudioRig::kChannels;
        constexpr std::size_t block = AudioRig::kRate / 100;
        for (std::size_t i = 0; i + 2 * block <= frames; i += 2 * block) {
            steadyCount.add(toneLevel(s, i, 2 * block, 0, kSteadyHz));
        }
        for (std::size_t i = 0; i + block <= frames; i += block) {
            allCount.add(AudioRig::rms(
                std::vector<float>(s.begin() + qsizetype(i * AudioRig::kChannels),
                                   s.begin() + qsizetype((i + block) * AudioRig::kChannels))));
        }
        const int blocks = int(frames / block);
        qInfo(
            "FIGURE churn with a meter: %d s, %zu processes of the row, up to %zu failed tap "
            "sets, CPU of the program %.1f %% of a core",
            meteredSeconds, pids.size(), failed_, cpu * 100);
        qInfo(
            "FIGURE long-lived player of the muted row: %d of %d blocks of 20 ms above -70 dBFS "
            "(longest run %d ms), loudest block %.1f dBFS",
            steadyCount.loud, blocks / 2, steadyCount.longest * 20, steadyCount.peakDb);
        qInfo(
            "FIGURE the whole muted row (new processes included): %d of %d blocks of 10 ms "
            "above -70 dBFS (longest run %d ms), loudest block %.1f dBFS",
            allCount.loud, blocks, allCount.longest * 10, allCount.peakDb);
        QVERIFY2(pids.size() > std::size_t(meteredSeconds * 10), "the load did not churn");
        QVERIFY(to - from > qint64(meteredSeconds - 2) * AudioRig::kRate);
        // The clips' own starts and stops are clicks whose spread reaches the low tone's bin at
        // up to about -50 dBFS; the long-lived player heard at its own level for even 1 ms of a
        // block would read about -35 dBFS there.
        QVERIFY2(steadyCount.peakDb < -40, qPrintable(QString::number(steadyCount.peakDb)));
        store.stopAll();
    }
};

QTEST_GUILESS_MAIN(TestPipeWireChurn)
#include "tst_pipewire_churn.moc"
