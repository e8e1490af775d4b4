// Test rig for a real PipeWire session: tone files made by sox, player and recorder
// processes (paplay, parec), and level readings on the "speakers" sink's monitor.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "audio/AudioProcess.h"
#include "platform/ProcessInfo.h"

namespace lk::test {

// Our own pid, and nothing else: enough for AudioProcess::all().
class OwnPidOnly final : public ProcessInfo {
public:
    int procName(std::int32_t, char*, std::uint32_t) override { return 0; }
    int procPidPath(std::int32_t, char*, std::uint32_t) override { return 0; }
    std::int32_t responsiblePid(std::int32_t) override { return 0; }
    std::int32_t getpid() override { return ::getpid(); }
};

class AudioRig {
public:
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr double kFullRms = 0.35355;  // a 0.5 sine

    AudioRig() { QVERIFY(dir_.isValid()); }
    ~AudioRig() {
        for (auto& p : processes_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(2000);
            }
        }
    }

    // A 0.5 sine at `hz`, `seconds` long, on every one of `channels` (stereo unless told).
    QString tone(double hz = 440, int seconds = 30, int channels = 2) {
        const QString path =
            dir_.filePath(QStringLiteral("tone-%1-%2-%3.wav").arg(hz).arg(seconds).arg(channels));
        if (!QFile::exists(path)) {
            run(QStringLiteral("sox"),
                {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(kRate),
                 QStringLiteral("-c"), QString::number(channels), QStringLiteral("-b"),
                 QStringLiteral("16"), path, QStringLiteral("synth"), QString::number(seconds),
                 QStringLiteral("sine"), QString::number(hz), QStringLiteral("vol"),
                 QStringLiteral("0.5")});
        }
        return path;
    }

    // 5 ms bursts every 100 ms: their onsets show the added latency.
    QString pulses(int seconds = 20) {
        const QString path = dir_.filePath(QStringLiteral("pulses.wav"));
        if (!QFile::exists(path)) {
            run(QStringLiteral("sox"),
                {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(kRate),
                 QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                 QStringLiteral("16"), path, QStringLiteral("synth"), QStringLiteral("0.005"),
                 QStringLiteral("sine"), QStringLiteral("1000"), QStringLiteral("vol"),
                 QStringLiteral("0.5"), QStringLiteral("pad"), QStringLiteral("0"),
                 QStringLiteral("0.095"), QStringLiteral("repeat"),
                 QString::number(seconds * 10 - 1)});
        }
        return path;
    }

    QProcess* start(const QString& program, const QStringList& args,
                    const QStringList& environment = {}) {
        auto p = std::make_unique<QProcess>();
        if (!environment.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const QString& entry : environment) {
                env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
            }
            p->setProcessEnvironment(env);
        }
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program, args);
        if (!p->waitForStarted(3000)) {
            qWarning("cannot start %s", qPrintable(program));
            return nullptr;
        }
        processes_.push_back(std::move(p));
        return processes_.back().get();
    }

    QProcess* play(const QString& file, const QStringList& extra = {},
                   const QStringList& environment = {}) {
        return start(QStringLiteral("paplay"), extra + QStringList{file}, environment);
    }

    // Starts recording the speakers' monitor (or `source`) as raw float32 stereo, with parec or
    // a copy of it under another name (a player's desktop entry for paplay also claims parec);
    // the copy is told to record, as it no longer knows from its name.
    // `pinned`: the recorder stays on `source` when the default output moves, as a recorder of
    // the default sink's monitor otherwise follows it.
    void record(const QString& recorder = QStringLiteral("parec"),
                const QString& source = QStringLiteral("speakers.monitor"), bool pinned = false) {
        recording_ = dir_.filePath(QStringLiteral("monitor-%1.raw").arg(recordings_++));
        auto p = std::make_unique<QProcess>();
        p->setStandardOutputFile(recording_);
        QStringList args{QStringLiteral("--record"),
                         QStringLiteral("--raw"),
                         QStringLiteral("--format=float32le"),
                         QStringLiteral("--channels=2"),
                         QStringLiteral("--rate=48000"),
                         QStringLiteral("--latency-msec=10"),
                         QStringLiteral("-d"),
                         source};
        if (pinned) {
            args << QStringLiteral("--property=node.dont-reconnect=true");
        }
        p->start(recorder, args);
        QVERIFY(p->waitForStarted(3000));
        recorder_ = p.get();
        processes_.push_back(std::move(p));
        // A session manager still working through a burst of clients may link it late.
        QVERIFY(waitFrames(kRate / 10, 10000));
    }

    const QString& recording() const { return recording_; }

    // Frames recorded so far.
    qint64 frames() const { return QFileInfo(recording_).size() / (kChannels * 4); }

    bool waitFrames(qint64 count, int timeoutMs) const {
        QElapsedTimer t;
        t.start();
        while (frames() < count) {
            if (t.elapsed() > timeoutMs) {
                return false;
            }
            QTest::qWait(5);
        }
        return true;
    }

    // Interleaved samples of frames [from, to).
    std::vector<float> samples(qint64 from, qint64 to) const {
        QFile f(recording_);
        std::vector<float> out;
        if (!f.open(QIODevice::ReadOnly) || to <= from) {
            return out;
        }
        f.seek(from * kChannels * 4);
        out.resize(std::size_t((to - from) * kChannels));
        const qint64 got = f.read(reinterpret_cast<char*>(out.data()), qint64(out.size() * 4));
        out.resize(std::size_t(std::max<qint64>(got, 0) / 4));
        return out;
    }

    static double rms(const std::vector<float>& s) {
        if (s.empty()) {
            return 0;
        }
        double sum = 0;
        for (float v : s) {
            sum += double(v) * v;
        }
        return std::sqrt(sum / double(s.size()));
    }

    // The level of what the speakers get from now on: skips `settleMs`, then measures
    // `windowMs`.
    double levelAhead(int settleMs = 150, int windowMs = 200) const {
        const qint64 start = frames() + kRate * settleMs / 1000;
        const qint64 end = start + kRate * windowMs / 1000;
        if (!waitFrames(end, 5000)) {
            return -1;
        }
        return rms(samples(start, end));
    }

    // The highest level of any 20 ms of what was recorded from frame `from` on.
    double loudestSince(qint64 from) const {
        constexpr qint64 window = kRate / 50;
        double loudest = 0;
        for (qint64 start = from; start + window <= frames(); start += window) {
            loudest = std::max(loudest, rms(samples(start, start + window)));
        }
        return loudest;
    }

    // Runs of 4 or more silent frames in the next second of a tone: buffers the tap lost.
    int dropoutsAhead() const {
        const qint64 start = frames();
        if (!waitFrames(start + kRate, 5000)) {
            return -1;
        }
        const auto s = samples(start, start + kRate);
        int dropouts = 0;
        int run = 0;
        for (std::size_t i = 0; i + 1 < s.size(); i += kChannels) {
            const bool silent = std::abs(s[i]) < 1e-4f && std::abs(s[i + 1]) < 1e-4f;
            run = silent ? run + 1 : 0;
            dropouts += run == 4 ? 1 : 0;
        }
        return dropouts;
    }

    // How long after `since` the tap first hears its sources, polled every 5 ms (its peak is
    // taken before the gain, so this also holds at gain 0); nothing once the timeout is up.
    template <typename Tap>
    static std::optional<qint64> heardAfter(const Tap& tap, const QElapsedTimer& since,
                                            int timeoutMs = 3000) {
        QElapsedTimer t;
        t.start();
        while (tap.peak() < 0.1f) {
            if (t.elapsed() > timeoutMs) {
                return std::nullopt;
            }
            QTest::qWait(5);
        }
        return since.elapsed();
    }

    // A tap's start returns before the session manager has moved its streams: waits until the
    // tap hears them.
    template <typename Tap>
    static bool waitHeard(const Tap& tap, int timeoutMs = 3000) {
        QElapsedTimer t;
        t.start();
        if (!heardAfter(tap, t, timeoutMs)) {
            return false;
        }
        // The move is a relink, and under load the session manager may take a few cycles more
        // to settle it: what is measured after this is the tap in steady state.
        QTest::qWait(300);
        return true;
    }

    // Polls `level` until `accept` holds or the timeout passes; returns the last level.
    double waitLevel(const std::function<bool(double)>& accept, int timeoutMs = 3000) const {
        QElapsedTimer t;
        t.start();
        double level = levelAhead(0, 100);
        while (!accept(level) && t.elapsed() < timeoutMs) {
            level = levelAhead(0, 100);
        }
        return level;
    }

    // The routing targets WirePlumber keeps for the next launch of each app.
    static QString rememberedTargets() {
        QFile f(qEnvironmentVariable("XDG_STATE_HOME") +
                QStringLiteral("/wireplumber/restore-stream"));
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList targets;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.contains(":target=")) {
                targets << QString::fromUtf8(line);
            }
        }
        return targets.join(u'\n');
    }

    // What `pw-cli ls Node` and `pw-metadata -n default` print.
    static QString output(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // A sink's state as pactl reports it: "RUNNING", "IDLE", "SUSPENDED"; empty if it is gone.
    static QString sinkState(const QString& sink) {
        const QStringList lines =
            output(QStringLiteral("pactl"), {"list", "sinks", "short"}).split(u'\n');
        for (const QString& line : lines) {
            const QStringList fields = line.split(u'\t');
            if (fields.size() > 4 && fields[1] == sink) {
                return fields[4];
            }
        }
        return {};
    }
    static QString nodes() { return output(QStringLiteral("pw-cli"), {"ls", "Node"}); }
    static QString routing() { return output(QStringLiteral("pw-metadata"), {"-n", "default"}); }
    // Our node's output ports, and the links from them, as pw-link lists them.
    static std::pair<int, int> ourOutputsAndLinks() {
        int ports = 0;
        int links = 0;
        bool ours = false;
        for (const QString& line : output(QStringLiteral("pw-link"), {"-o", "-l"}).split(u'\n')) {
            if (!line.startsWith(u' ')) {
                ours = line.startsWith(QLatin1String("larkspindle.tap.filter:output_"));
                ports += ours ? 1 : 0;
            } else if (ours && line.contains(QLatin1String("|->"))) {
                ++links;
            }
        }
        return {ports, links};
    }

    static double dB(double ratio) { return 20 * std::log10(ratio); }

    static void run(const QString& program, const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(program, args);
        QVERIFY2(p.waitForFinished(10000) && p.exitCode() == 0, qPrintable(program));
    }

    // Polls the process list until `accept` holds.
    static bool waitProcesses(AudioHardware& hw,
                              const std::function<bool(const QList<AudioProcess>&)>& accept,
                              int timeoutMs = 3000) {
        OwnPidOnly info;
        QElapsedTimer t;
        t.start();
        while (!accept(AudioProcess::all(hw, info))) {
            if (t.elapsed() > timeoutMs) {
                return false;
            }
            QTest::qWait(10);
        }
        return true;
    }

    // The app's process object once it plays; 0 when it does not play within the wait.
    static AudioObjectID playingObject(AudioHardware& hw, const QProcess* app) {
        AudioObjectID id = 0;
        waitProcesses(hw, [&](const QList<AudioProcess>& list) {
            for (const auto& p : list) {
                if (p.pid == app->processId() && p.isPlaying) {
                    id = p.objectID;
                }
            }
            return id != 0;
        });
        return id;
    }

    static std::optional<AudioProcess> processOf(AudioHardware& hw, qint64 pid) {
        OwnPidOnly info;
        for (const auto& p : AudioProcess::all(hw, info)) {
            if (p.pid == pid) {
                return p;
            }
        }
        return std::nullopt;
    }

    // A headset plugged in beside the speakers, as a sink of its own, made the default or not;
    // unplugged when it goes, and the speakers are the default again.
    class Headset {
    public:
        static inline const QString kName = QStringLiteral("usb-headset");

        // The session manager makes a headset it once had as the default the default again
        // when it comes back: the caller says which is.
        bool plug(bool asDefault) {
            module_ =
                output(QStringLiteral("pactl"), {"load-module", "module-null-sink",
                                                 "sink_name=" + kName, "rate=48000", "channels=2"})
                    .trimmed();
            const QString sink = asDefault ? kName : QStringLiteral("speakers");
            return !module_.isEmpty() &&
                   QTest::qWaitFor([] { return nodes().contains(kName); }, 3000) &&
                   QProcess::execute(QStringLiteral("pactl"), {"set-default-sink", sink}) == 0 &&
                   QTest::qWaitFor(
                       [&] {
                           return output(QStringLiteral("pactl"), {"get-default-sink"}).trimmed() ==
                                  sink;
                       },
                       3000);
        }
        void unplug() {
            if (!module_.isEmpty()) {
                QProcess::execute(QStringLiteral("pactl"), {"unload-module", module_});
                module_.clear();
            }
        }
        ~Headset() {
            unplug();
            QProcess::execute(QStringLiteral("pactl"), {"set-default-sink", "speakers"});
        }

    private:
        QString module_;
    };

private:
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    QProcess* recorder_ = nullptr;
    QString recording_;
    int recordings_ = 0;
};

}  // namespace lk::test
