// A muted row whose processes come and go many times a second (short sounds, each its own
// process), with the store on the real Linux platform: nothing crashes, and the row stays silent
// while its tap follows the churn, from every new process's first sound. First without any
// recorder on the sink, so the graph suspends and resumes between clips; then with a meter
// recording the speakers. In the metered phase one long-lived player of the row plays a low tone
// and the short clips a high one, so the low tone shows whether the row's tap ever lets go of a
// stream while it is replaced, and the whole recording whether a new process is ever heard.
// Then the same while the default output moves to another sink and back, and with a scene in
// force that mutes every other app and keeps one whose own short sounds come and go: the
// others are silent from their first sound, the kept app is never lowered.
#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>
#include <set>

#include "AudioRig.h"
#include "OwnCpu.h"
#include "app/LinuxServices.h"
#include "audio/AudioPermission.h"
#include "scenes/SoundScene.h"
#include "store/AudioStore.h"

using namespace lk;
using lk::test::AudioRig;

namespace {

// Where the desktop puts a player that no desktop entry claims: its own row named after the
// program (paplay is a link to pacat, so either name), or with the system's other audio. All
// are muted.
const QStringList kRows{QStringLiteral("paplay"), QStringLiteral("pacat"),
                        QStringLiteral("system:Other system audio")};
constexpr int kSteadyHz = 100;  // the long-lived player
constexpr int kClipHz = 5000;   // the short clips, faded in and out
constexpr int kKeptHz = 1000;   // the short clips of the app a scene keeps
constexpr int kDeviceSeconds = 15;
constexpr int kSceneSeconds = 20;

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

// Blocks above -70 dBFS, and their longest run.
struct Count {
    int loud = 0;
    int run = 0;
    int longest = 0;
    int blocks = 0;
    double peakDb = -200;
    void add(double level) {
        const double db = level > 0 ? AudioRig::dB(level) : -200;
        peakDb = std::max(peakDb, db);
        run = db > -70 ? run + 1 : 0;
        loud += db > -70 ? 1 : 0;
        longest = std::max(longest, run);
        ++blocks;
    }
};

constexpr std::size_t kBlock = AudioRig::kRate / 100;  // 10 ms

// Not one block above -70 dBFS. A stream taken out of its tap for a few milliseconds (a
// new one before its app is known, or one between a tap and its successor) is heard as a
// block at full level or near it.
bool silent(const Count& count) {
    return count.loud == 0;
}

// Under a scene on a loaded machine (three of these tests at once) the others' tone showed in
// one block of 2,000 now and then, at -48 to -50 dBFS, with a kept sound broken at the same
// moment and no stream of the others out of its tap: a glitch of the graph, as far as a trace
// tells (a stream let out reads near full level). A few such blocks pass; a burst over 30 ms,
// or more of them, fails.
bool nearlySilent(const Count& count) {
    return count.loud <= 6 && count.longest <= 3;
}

// Everything a recording holds, in 10 ms blocks.
Count wholeBlocks(const std::vector<float>& s) {
    Count count;
    const std::size_t frames = s.size() / AudioRig::kChannels;
    for (std::size_t i = 0; i + kBlock <= frames; i += kBlock) {
        count.add(AudioRig::rms(
            std::vector<float>(s.begin() + qsizetype(i * AudioRig::kChannels),
                               s.begin() + qsizetype((i + kBlock) * AudioRig::kChannels))));
    }
    return count;
}

// One tone of a recording, in blocks of `block` frames.
Count toneBlocks(const std::vector<float>& s, double hz, std::size_t block) {
    Count count;
    const std::size_t frames = s.size() / AudioRig::kChannels;
    for (std::size_t i = 0; i + block <= frames; i += block) {
        count.add(toneLevel(s, i, block, 0, hz));
    }
    return count;
}

// A stereo clip of a 0.5 sine, faded in and out over 10 ms.
void makeClip(const QString& path, int hz, double seconds) {
    AudioRig::run(
        QStringLiteral("sox"),
        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
         QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), path,
         QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
         QString::number(hz), QStringLiteral("vol"), QStringLiteral("0.5"), QStringLiteral("fade"),
         QStringLiteral("0.01"), QString::number(seconds), QStringLiteral("0.01")});
}

// A recorder of one sink's monitor into a file, as raw float32 stereo.
class Meter {
public:
    Meter(const QString& program, const QString& sink, const QString& file) : file_(file) {
        process_.setStandardOutputFile(file);
        process_.start(program,
                       {QStringLiteral("--record"), QStringLiteral("--raw"),
                        QStringLiteral("--format=float32le"), QStringLiteral("--channels=2"),
                        QStringLiteral("--rate=48000"), QStringLiteral("--latency-msec=10"),
                        QStringLiteral("-d"), sink + QStringLiteral(".monitor")});
    }
    ~Meter() {
        process_.kill();
        process_.waitForFinished(2000);
    }
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;
    bool started() { return process_.waitForStarted(3000); }
    qint64 frames() const {
        return QFileInfo(file_).size() / qint64(sizeof(float) * AudioRig::kChannels);
    }
    std::vector<float> samples(qint64 from, qint64 to) const {
        QFile f(file_);
        std::vector<float> out;
        if (!f.open(QIODevice::ReadOnly) || to <= from ||
            !f.seek(from * qint64(sizeof(float) * AudioRig::kChannels))) {
            return out;
        }
        out.resize(std::size_t(to - from) * AudioRig::kChannels);
        const qint64 bytes =
            f.read(reinterpret_cast<char*>(out.data()), qint64(out.size() * sizeof(float)));
        out.resize(std::size_t(std::max<qint64>(bytes, 0)) / sizeof(float));
        return out;
    }

private:
    QString file_;
    QProcess process_;
};

}  // namespace

class TestPipeWireChurn : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::size_t failed_ = 0;  // the most failed process sets the store held at once
    QSet<QString> keys_;      // every key the store gave a process, for a failure's message
    QSet<QString> tapKeys_;   // every row the store tapped

    static int meteredSeconds() {
        const int seconds = qEnvironmentVariableIntValue("LK_CHURN_SECONDS");
        return seconds > 0 ? seconds : 60;
    }

    // `count` loops, each starting a player of a clip every `pause` seconds.
    std::vector<std::unique_ptr<QProcess>> startLoops(
        const QString& clip, int count = 2, const QString& player = QStringLiteral("paplay"),
        const QString& pause = QStringLiteral("0.07")) {
        std::vector<std::unique_ptr<QProcess>> loops;
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral("bash"),
                     {QStringLiteral("-c"), QStringLiteral("while :; do '%1' '%2' & sleep %3; done")
                                                .arg(player, clip, pause)});
            if (!p->waitForStarted(3000)) {
                return {};
            }
            loops.push_back(std::move(p));
            QTest::qWait(35);
        }
        return loops;
    }

    // The loops, once the row's tap holds their clips.
    std::vector<std::unique_ptr<QProcess>> startChurn(AudioStore& store, const QString& clip) {
        auto loops = startLoops(clip);
        const bool tapped = QTest::qWaitFor(
            [&] { return store.taps().count(kRows[0]) > 0 || store.taps().count(kRows[1]) > 0; },
            5000);
        if (loops.size() != 2 || !tapped) {
            stopLoops(loops);
            return {};
        }
        QTest::qWait(300);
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
            for (const auto& [key, tap] : store.taps()) {
                tapKeys_.insert(key);
            }
        }
    }

private slots:
    void mutedRowSurvivesAndStaysSilentThroughChurn() {
        QVERIFY(dir_.isValid());
        const QString clip = dir_.filePath(QStringLiteral("clip.wav"));
        makeClip(clip, kClipHz, 0.1);
        const QString steady = dir_.filePath(QStringLiteral("steady.wav"));
        AudioRig::run(QStringLiteral("sox"),
                      {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
                       QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                       QStringLiteral("16"), steady, QStringLiteral("synth"),
                       QString::number(meteredSeconds() + kDeviceSeconds + kSceneSeconds + 30),
                       QStringLiteral("sine"), QString::number(kSteadyHz), QStringLiteral("vol"),
                       QStringLiteral("0.5")});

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
        // The row's first sound, before the store has made its clips a tap, is a launch: the
        // metering starts once the churn is under way.
        const qint64 launched = rig.frames();
        loops = startChurn(store, clip);
        QVERIFY(!loops.empty());
        const qint64 from = rig.frames();
        const Count launch = wholeBlocks(rig.samples(launched, from));
        qInfo("FIGURE the clips' first launch, before their tap: %d blocks of 10 ms above -70 dBFS",
              launch.loud);
        const double cpuFrom = test::ownCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        churn(store, meteredSeconds, pids, tapped, samples);
        const double cpu = (test::ownCpuSeconds() - cpuFrom) / (double(wall.elapsed()) / 1000.0);
        stopLoops(loops);
        const qint64 to = rig.frames();
        QVERIFY(player->state() == QProcess::Running);
        if (qEnvironmentVariableIsSet("LK_CHURN_KEEP")) {
            QFile::copy(rig.recording(), qEnvironmentVariable("LK_CHURN_KEEP"));
        }

        // The long-lived player's tone in 20 ms blocks; everything in 10 ms ones, so a new
        // process heard for even a few milliseconds before its stream reached the tap counts.
        const auto s = rig.samples(from, to);
        const Count steadyCount = toneBlocks(s, kSteadyHz, 2 * kBlock);
        const Count allCount = wholeBlocks(s);
        qInfo(
            "FIGURE churn with a meter: %d s, %zu processes of the row, up to %zu failed tap "
            "sets, CPU of the program %.1f %% of a core",
            meteredSeconds, pids.size(), failed_, cpu * 100);
        qInfo(
            "FIGURE long-lived player of the muted row: %d of %d blocks of 20 ms above -70 dBFS "
            "(longest run %d ms), loudest block %.1f dBFS",
            steadyCount.loud, steadyCount.blocks, steadyCount.longest * 20, steadyCount.peakDb);
        qInfo(
            "FIGURE the whole muted row (new processes included): %d of %d blocks of 10 ms "
            "above -70 dBFS (longest run %d ms), loudest block %.1f dBFS",
            allCount.loud, allCount.blocks, allCount.longest * 10, allCount.peakDb);
        qInfo("rows seen: %s; tapped: %s",
              qPrintable(QStringList(keys_.begin(), keys_.end()).join(u',')),
              qPrintable(QStringList(tapKeys_.begin(), tapKeys_.end()).join(u',')));
        QVERIFY2(pids.size() > std::size_t(meteredSeconds * 10), "the load did not churn");
        // The meter itself is a client of the busy sound server and can lose some seconds of
        // its recording under this load; most of the churn must still be heard.
        QVERIFY2(to - from > qint64(meteredSeconds) * AudioRig::kRate * 3 / 4,
                 qPrintable(QString::number(double(to - from) / AudioRig::kRate)));
        // The clips' own starts and stops are clicks whose spread reaches the low tone's bin at
        // up to about -50 dBFS; the long-lived player heard at its own level for even 1 ms of a
        // block would read about -35 dBFS there.
        QVERIFY2(steadyCount.peakDb < -40, qPrintable(QString::number(steadyCount.peakDb)));
        QVERIFY2(silent(allCount), qPrintable(QStringLiteral("%1 loud blocks, loudest %2 dBFS")
                                                  .arg(allCount.loud)
                                                  .arg(allCount.peakDb)));

        deviceChangesDuringChurn(store, clip, meter, rig);
        if (QTest::currentTestFailed()) {
            return;
        }
        sceneMutesOthersAndKeepsOneThroughChurn(store, clip, rig);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(player->state() == QProcess::Running);
        store.stopAll();
    }

private:
    // Phase 3: the default output moves to another sink and back while the row churns. Its
    // taps move with it; neither sink ever hears the row.
    void deviceChangesDuringChurn(AudioStore& store, const QString& clip, const QString& meter,
                                  AudioRig& rig) {
        AudioRig::run(QStringLiteral("pactl"),
                      {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                       QStringLiteral("sink_name=headphones")});
        Meter headphones(meter, QStringLiteral("headphones"),
                         dir_.filePath(QStringLiteral("headphones.raw")));
        QVERIFY(headphones.started());
        QTRY_VERIFY_WITH_TIMEOUT(headphones.frames() > AudioRig::kRate / 10, 5000);
        const AudioObjectID speakers = store.outputDevice();
        auto loops = startChurn(store, clip);
        QVERIFY(!loops.empty());
        const qint64 from = rig.frames();
        const qint64 fromHeadphones = headphones.frames();
        std::set<std::int32_t> pids;
        int tapped = 0;
        int samples = 0;
        const int third = kDeviceSeconds / 3;
        churn(store, third, pids, tapped, samples);
        AudioRig::run(QStringLiteral("pactl"),
                      {QStringLiteral("set-default-sink"), QStringLiteral("headphones")});
        QTRY_VERIFY2_WITH_TIMEOUT(store.outputDevice() != speakers, qPrintable(AudioRig::routing()),
                                  5000);
        churn(store, third, pids, tapped, samples);
        AudioRig::run(QStringLiteral("pactl"),
                      {QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
        QTRY_VERIFY2_WITH_TIMEOUT(store.outputDevice() == speakers, qPrintable(AudioRig::routing()),
                                  5000);
        churn(store, kDeviceSeconds - 2 * third, pids, tapped, samples);
        stopLoops(loops);
        const Count onSpeakers = wholeBlocks(rig.samples(from, rig.frames()));
        const Count onHeadphones =
            wholeBlocks(headphones.samples(fromHeadphones, headphones.frames()));
        qInfo(
            "FIGURE the muted row while the output moves and back: %zu processes, %d of %d "
            "blocks of 10 ms above -70 dBFS on the speakers (loudest %.1f dBFS, longest run %d "
            "ms), %d of %d on the other sink (loudest %.1f dBFS, longest run %d ms)",
            pids.size(), onSpeakers.loud, onSpeakers.blocks, onSpeakers.peakDb,
            onSpeakers.longest * 10, onHeadphones.loud, onHeadphones.blocks, onHeadphones.peakDb,
            onHeadphones.longest * 10);
        QVERIFY2(pids.size() > std::size_t(kDeviceSeconds * 10), "the load did not churn");
        QVERIFY(onSpeakers.blocks > (kDeviceSeconds - 2) * 100);
        QVERIFY(onHeadphones.blocks > (kDeviceSeconds - 2) * 100);
        QVERIFY2(silent(onSpeakers), qPrintable(QString::number(onSpeakers.loud)));
        QVERIFY2(silent(onHeadphones), qPrintable(QString::number(onHeadphones.loud)));
    }

    // Phase 4: nothing is muted, and a scene mutes every other app but one, whose short sounds
    // come and go as the others' do. The others' tone never reaches the speakers; every sound
    // of the kept app is heard whole, at its own level.
    void sceneMutesOthersAndKeepsOneThroughChurn(AudioStore& store, const QString& clip,
                                                 AudioRig& rig) {
        const QString kept = dir_.filePath(QStringLiteral("lk-kept-play"));
        QVERIFY(QFile::copy(QStringLiteral("/usr/bin/pacat"), kept));
        const QString keptClip = dir_.filePath(QStringLiteral("kept.wav"));
        makeClip(keptClip, kKeptHz, 0.1);
        store.unmuteAll();
        QTRY_VERIFY_WITH_TIMEOUT(store.taps().empty(), 5000);
        SoundScene scene;
        scene.id = QStringLiteral("churn");
        scene.name = QStringLiteral("Churn");
        scene.keep = {KeptApp{QFileInfo(kept).fileName(), 1.0}};
        scene.others = OthersRule::muted;
        store.activate(scene);
        QTRY_VERIFY_WITH_TIMEOUT(store.globalTap() != nullptr, 5000);
        // The kept app's sounds one at a time, so each is heard on its own; the desktop has met
        // the program before the metering starts.
        auto keptLoop = startLoops(keptClip, 1, kept, QStringLiteral("0.3"));
        QCOMPARE(keptLoop.size(), std::size_t(1));
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(store.processes().begin(), store.processes().end(),
                                             [&](const AudioProcess& p) {
                                                 return store.processKeys().value(p.objectID) ==
                                                        scene.keep[0].id;
                                             }),
                                 5000);
        QTest::qWait(1000);
        const qint64 from = rig.frames();
        auto loops = startLoops(clip);
        QCOMPARE(loops.size(), std::size_t(2));
        QElapsedTimer t;
        t.start();
        int keptLaunches = 0;
        std::set<std::int32_t> keptPids;
        std::map<QString, std::set<std::int32_t>> sceneRows;
        while (t.elapsed() < kSceneSeconds * 1000) {
            QTest::qWait(20);
            for (const AudioProcess& p : store.processes()) {
                const QString key = store.processKeys().value(p.objectID);
                if (key == scene.keep[0].id) {
                    keptPids.insert(p.pid);
                }
                sceneRows[key].insert(p.pid);
            }
        }
        keptLaunches = int(keptPids.size());
        QStringList rows;
        for (const auto& [key, set] : sceneRows) {
            rows << QStringLiteral("%1 (%2)").arg(key).arg(set.size());
        }
        qInfo("rows during the scene: %s", qPrintable(rows.join(u", ")));
        stopLoops(loops);
        stopLoops(keptLoop);
        if (qEnvironmentVariableIsSet("LK_CHURN_KEEP")) {
            QFile::copy(rig.recording(),
                        qEnvironmentVariable("LK_CHURN_KEEP") + QStringLiteral(".scene"));
            qInfo("scene phase from frame %lld", from);
        }
        const auto s = rig.samples(from, rig.frames());
        const Count others = toneBlocks(s, kClipHz, kBlock);
        // The kept app's sounds: runs of 10 ms blocks in which its tone plays near its own
        // level (a 0.5 sine, faded over its first and last 10 ms). One heard late, or at a
        // lowered level, makes a short run.
        std::vector<int> runs;
        int run = 0;
        const std::size_t frames = s.size() / AudioRig::kChannels;
        for (std::size_t i = 0; i + kBlock <= frames; i += kBlock) {
            const double level = toneLevel(s, i, kBlock, 0, kKeptHz);
            if (level > AudioRig::kFullRms / 4) {
                ++run;
            } else if (run > 0) {
                runs.push_back(run);
                run = 0;
            }
        }
        const int shortest = runs.empty() ? 0 : *std::min_element(runs.begin(), runs.end());
        // Played on its own, such a sound reads as 8 or 9 blocks (its faded edges fall short).
        const int whole =
            int(std::count_if(runs.begin(), runs.end(), [](int r) { return r >= 8; }));
        qInfo(
            "FIGURE scene muting the others, with churn: %d of %d blocks of 10 ms of the others "
            "above -70 dBFS (loudest %.1f dBFS, longest run %d ms); the kept app: %d processes, "
            "%zu sounds heard, %d of them whole, shortest %d ms",
            others.loud, others.blocks, others.peakDb, others.longest * 10, keptLaunches,
            runs.size(), whole, shortest * 10);
        QVERIFY2(others.blocks > kSceneSeconds * 100 * 3 / 4,
                 qPrintable(QString::number(others.blocks)));
        QVERIFY2(keptLaunches > kSceneSeconds * 2, "the kept app did not churn");
        // This also catches a kept sound whose faded start was cut: it starts with a click that
        // reads about -64 dBFS at the others' tone.
        QVERIFY2(nearlySilent(others), qPrintable(QString::number(others.loud)));
        // Every sound of the kept app is heard for its 100 ms, but for the first and last,
        // which the recording's ends may cut. One taken into the others' tap before its app
        // is known loses its start.
        QVERIFY(int(runs.size()) >= keptLaunches - 2);
        QVERIFY2(whole >= int(runs.size()) - 2,
                 qPrintable(QStringLiteral("%1 of %2 whole").arg(whole).arg(runs.size())));
    }
};

QTEST_GUILESS_MAIN(TestPipeWireChurn)
#include "tst_pipewire_churn.moc"
