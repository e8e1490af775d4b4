// A muted row whose processes come and go many times a second (short sounds, each its own
// process), with the store on the real Linux platform: nothing crashes, and the row stays silent
// while its tap follows the churn. First without any recorder on the sink, so the graph suspends
// and resumes between clips; then with a meter recording the speakers.
#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <QTest>
#include <set>

#include "AudioRig.h"
#include "app/LinuxServices.h"
#include "audio/AudioPermission.h"
#include "store/AudioStore.h"

using namespace lk;
using lk::test::AudioRig;

namespace {

const QString kRow = QStringLiteral("system:Other system audio");

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

class TestPipeWireChurn : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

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
                if (store.processKeys().value(p.objectID) == kRow) {
                    pids.insert(p.pid);
                }
            }
            ++samples;
            tapped += store.taps().count(kRow) > 0 ? 1 : 0;
        }
    }

private slots:
    void mutedRowSurvivesAndStaysSilentThroughChurn() {
        QVERIFY(dir_.isValid());
        const QString clip = dir_.filePath(QStringLiteral("clip.wav"));
        AudioRig::run(
            QStringLiteral("sox"),
            {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
             QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"),
             clip, QStringLiteral("synth"), QStringLiteral("0.1"), QStringLiteral("sine"),
             QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.5")});

        LinuxServices services;
        const Platform& platform = services.platform();
        platform.defaults.setValue(QStringLiteral("muted"), QVariantList{kRow});
        AudioPermission::Shared privacy(platform.privacy);
        AudioStore store(AudioStore::Services{platform.audio, platform.process, platform.workspace,
                                              platform.catalog, platform.defaults, platform.clock,
                                              privacy});
        QVERIFY(store.muted().contains(kRow));

        // Phase 1: nothing records the sink, so it suspends between clips.
        const int quietSeconds = qEnvironmentVariableIntValue("LK_CHURN_QUIET_SECONDS") > 0
                                     ? qEnvironmentVariableIntValue("LK_CHURN_QUIET_SECONDS")
                                     : 20;
        const int meteredSeconds = qEnvironmentVariableIntValue("LK_CHURN_SECONDS") > 0
                                       ? qEnvironmentVariableIntValue("LK_CHURN_SECONDS")
                                       : 60;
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
        QVERIFY2(pids.size() > std::size_t(quietSeconds * 10), "the load did not churn");
        QVERIFY(tapped > 0);
        stopLoops(loops);

        // Phase 2: a meter under another name records the speakers throughout.
        AudioRig rig;
        const QString meter = dir_.filePath(QStringLiteral("lk-meter"));
        QVERIFY(QFile::copy(QStringLiteral("/usr/bin/parec"), meter));
        rig.record(meter);
        pids.clear();
        tapped = samples = 0;
        const qint64 from = rig.frames();
        const double cpuFrom = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        loops = startLoops(clip);
        QCOMPARE(loops.size(), std::size_t(2));
        churn(store, meteredSeconds, pids, tapped, samples);
        const double cpu = (cpuSeconds() - cpuFrom) / (double(wall.elapsed()) / 1000.0);
        stopLoops(loops);
        const qint64 to = rig.frames();

        // 10 ms blocks above -70 dBFS.
        const auto s = rig.samples(from, to);
        constexpr std::size_t block = AudioRig::kRate / 100 * AudioRig::kChannels;
        int loud = 0;
        int longest = 0;
        int run = 0;
        double peakDb = -200;
        for (std::size_t i = 0; i + block <= s.size(); i += block) {
            const double level = AudioRig::rms(
                std::vector<float>(s.begin() + qsizetype(i), s.begin() + qsizetype(i + block)));
            const double db = level > 0 ? AudioRig::dB(level) : -200;
            peakDb = std::max(peakDb, db);
            run = db > -70 ? run + 1 : 0;
            loud += db > -70 ? 1 : 0;
            longest = std::max(longest, run);
        }
        qInfo(
            "FIGURE churn with a meter: %d s, %zu processes of the row, %lld frames recorded, "
            "%d blocks of 10 ms above -70 dBFS (longest run %d ms), loudest block %.1f dBFS, "
            "CPU of the program %.1f %% of a core",
            meteredSeconds, pids.size(), to - from, loud, longest * 10, peakDb, cpu * 100);
        QVERIFY2(pids.size() > std::size_t(meteredSeconds * 10), "the load did not churn");
        QVERIFY(to - from > qint64(meteredSeconds - 2) * AudioRig::kRate);
        QCOMPARE(loud, 0);
        store.stopAll();
    }
};

QTEST_GUILESS_MAIN(TestPipeWireChurn)
#include "tst_pipewire_churn.moc"
