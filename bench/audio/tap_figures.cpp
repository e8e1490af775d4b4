// Figures of taps on a real PipeWire, run inside the session script:
//
//   tools/pipewire-session.sh build/release/bin/tap-figures
//
// - the longest gap of a 16 ms timer on the main thread while ten taps start and stop, with
//   the server answering and with the PipeWire daemon stopped (SIGSTOP) for 5 s, and while
//   reconnecting to a server that takes the connection but never answers, and while starting
//   with the daemon stopped;
// - the CPU of one and of ten taps at quantum 256, ours, the daemon's and pipewire-pulse's
//   (where the players' streams run), above the same players untapped; beside them a trivial
//   client node (pw-loopback) for a floor, and a gain node the daemon runs itself (a null sink
//   whose monitor carries its volume), the one design without a client node of ours. The
//   configurations alternate in one session, several windows each (forwards, then backwards),
//   and each figure is the median of its differences to the untapped window of the same round;
//   CPU time is each thread's time on a CPU (/proc/PID/task/TID/schedstat, in ns), with the
//   clock-tick figure of /proc/PID/stat beside it.
//   Each thread that wakes more than once a second is listed with its wake-ups, so a timer or poll
//   beside the data thread shows.
//
// `tap-figures cpu` measures the CPU only; `tap-figures hold N SECONDS` runs N taps that
// long, for a profiler to attach to (bench/audio/profile_taps.sh). LK_CPU_ROUNDS (default 5)
// and LK_CPU_WINDOW_MS (default 5000) set the rounds and the length of a window.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "SessionDaemon.h"
#include "audio/AppVolumeTap.h"
#include "audio/AudioError.h"
#include "audio/AudioObject.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"

using namespace lk;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One thread's counters so far.
struct ThreadCounters {
    QByteArray name;
    double cpuNs = 0;    // schedstat: time on a CPU
    double ticks = 0;    // stat: utime + stime, in clock ticks
    double wakeups = 0;  // voluntary context switches: each is a sleep, so a later wake-up
};

std::map<qint64, ThreadCounters> threadsOf(qint64 pid) {
    std::map<qint64, ThreadCounters> threads;
    const QString base = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ThreadCounters t;
        const QByteArray stat = readAll(base + QLatin1Char('/') + tid + QStringLiteral("/stat"));
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        if (open < 0 || close < open) {
            continue;
        }
        t.name = stat.mid(open + 1, close - open - 1);
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        t.ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
        t.cpuNs = readAll(base + QLatin1Char('/') + tid + QStringLiteral("/schedstat"))
                      .split(' ')
                      .value(0)
                      .toDouble();
        for (const QByteArray& line :
             readAll(base + QLatin1Char('/') + tid + QStringLiteral("/status")).split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:")) {
                t.wakeups = line.mid(line.indexOf(':') + 1).trimmed().toDouble();
            }
        }
        threads.emplace(tid.toLongLong(), std::move(t));
    }
    return threads;
}

// A process's share of a core over a window, and each of its threads' wake-ups a second.
struct Usage {
    double cpu = 0;    // % of a core, from schedstat
    double ticks = 0;  // % of a core, from stat
    std::map<QByteArray, double> wakeups;
    std::map<QByteArray, double> threadCpu;
};

Usage usageBetween(const std::map<qint64, ThreadCounters>& before,
                   const std::map<qint64, ThreadCounters>& after, double seconds) {
    Usage u;
    // Threads by name and rank: threads share names, and a client's differ from run to run.
    std::map<QByteArray, int> seen;
    for (const auto& [tid, now] : after) {
        const QByteArray key = now.name + '#' + QByteArray::number(seen[now.name]++);
        const auto then = before.find(tid);
        if (then == before.end()) {
            continue;  // a thread born in the window: only its own time counts, not measured
        }
        const double ns = now.cpuNs - then->second.cpuNs;
        u.cpu += ns / 1e9 / seconds * 100;
        u.ticks += (now.ticks - then->second.ticks) / double(sysconf(_SC_CLK_TCK)) / seconds * 100;
        u.wakeups[key] = (now.wakeups - then->second.wakeups) / seconds;
        u.threadCpu[key] = ns / 1e9 / seconds * 100;
    }
    return u;
}

double loadAverage() {
    return readAll(QStringLiteral("/proc/loadavg")).split(' ').value(0).toDouble();
}

double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Records the longest gap between two ticks of a 16 ms timer, as a frame clock would see it,
// and beside it the longest time the loop served nothing: a 1 ms timer's longest gap less its
// interval (the 16 ms gap alone cannot tell a 4 ms stall just before a tick from a 20 ms one).
class StallMeter {
public:
    StallMeter() {
        watch(frame_, 16);
        watch(fine_, 1);
    }
    void start() {
        for (Tick* tick : {&frame_, &fine_}) {
            tick->longest = 0;
            tick->last.start();
            tick->timer.start();
        }
    }
    // The 16 ms timer's longest gap and the longest stall, in ms.
    std::pair<double, double> stop() {
        frame_.timer.stop();
        fine_.timer.stop();
        return {double(frame_.longest) / 1000,
                double(std::max<qint64>(0, fine_.longest - 1000)) / 1000};
    }

private:
    struct Tick {
        QTimer timer;
        QElapsedTimer last;
        qint64 longest = 0;
    };
    static void watch(Tick& tick, int ms) {
        tick.timer.setTimerType(Qt::PreciseTimer);
        tick.timer.setInterval(ms);
        QObject::connect(&tick.timer, &QTimer::timeout, [&tick] {
            tick.longest = std::max(tick.longest, tick.last.nsecsElapsed() / 1000);
            tick.last.start();
        });
    }
    Tick frame_;
    Tick fine_;
};

QByteArray output(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished();
    return p.readAllStandardOutput();
}

// A null sink made in the daemon for as long as `owner` runs, at volume 0.5 on its monitor,
// with the first player moved into it and its monitor linked to the speakers; false if the
// daemon did not make it.
bool startDaemonGainNode(QProcess& owner) {
    owner.start(QStringLiteral("pw-cli"), {});
    owner.waitForStarted();
    owner.write(
        "create-node adapter { factory.name = support.null-audio-sink node.name = lk.figures.gain "
        "media.class = Audio/Sink audio.position = [ FL FR ] monitor.channel-volumes = true "
        "node.driver = false }\n");
    owner.waitForBytesWritten();
    // Its volume, as a linear factor, once pipewire-pulse lists it.
    bool made = false;
    for (int i = 0; i < 30 && !made; ++i) {
        made = QProcess::execute(QStringLiteral("pactl"),
                                 {QStringLiteral("set-sink-volume"),
                                  QStringLiteral("lk.figures.gain"), QStringLiteral("0.5")}) == 0;
        if (!made) {
            QThread::msleep(100);
        }
    }
    if (!made) {
        return false;
    }
    const QString input = QString::fromUtf8(output(QStringLiteral("pactl"),
                                                   {QStringLiteral("list"), QStringLiteral("short"),
                                                    QStringLiteral("sink-inputs")}))
                              .section(QLatin1Char('\t'), 0, 0);
    QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("move-sink-input"), input,
                                                QStringLiteral("lk.figures.gain")});
    for (const char* channel : {"FL", "FR"}) {
        QProcess::execute(QStringLiteral("pw-link"),
                          {QStringLiteral("lk.figures.gain:monitor_%1").arg(channel),
                           QStringLiteral("speakers:playback_%1").arg(channel)});
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = qEnvironmentVariableIntValue("LK_CPU_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("LK_CPU_ROUNDS")
                           : 5;
    const int windowMs = qEnvironmentVariableIntValue("LK_CPU_WINDOW_MS") > 0
                             ? qEnvironmentVariableIntValue("LK_CPU_WINDOW_MS")
                             : 5000;
    // The players play on through every window (each a little over 6.5 s besides its own
    // length, five a round) and the stall figures after them.
    const int toneSeconds = rounds * 5 * (windowMs + 7000) / 1000 + 120;
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    QProcess::execute(
        QStringLiteral("sox"),
        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
         QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), tone,
         QStringLiteral("synth"), QString::number(toneSeconds), QStringLiteral("sine"),
         QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.5")});
    QProcess::execute(QStringLiteral("pw-metadata"),
                      {QStringLiteral("-n"), QStringLiteral("settings"), QStringLiteral("0"),
                       QStringLiteral("clock.force-quantum"), QStringLiteral("256")});
    const qint64 daemon = lk::test::sessionDaemon();
    const qint64 pulse = lk::test::sessionProcess("pipewire-pulse");

    PipeWireAudioHardware hw(::getpid());
    if (!hw.waitForConnection(std::chrono::seconds(5)) || daemon == 0 || pulse == 0) {
        std::fprintf(stderr, "no PipeWire session\n");
        return 1;
    }
    std::vector<std::unique_ptr<QProcess>> players;
    for (int i = 0; i < 10; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral("paplay"), {tone});
        p->waitForStarted();
        players.push_back(std::move(p));
    }
    wait(1500);
    std::vector<AudioObjectID> objects;
    for (const auto& p : players) {
        const std::int32_t pid = std::int32_t(p->processId());
        AudioObjectID object = 0;
        std::uint32_t size = sizeof(object);
        hw.getPropertyData(kAudioObjectSystemObject,
                           PropertyAddress{audio::kTranslatePIDToProcessObject}, sizeof(pid), &pid,
                           size, &object);
        objects.push_back(object);
    }
    AudioObject system(hw, kAudioObjectSystemObject);
    const AudioObjectID output = system.defaultOutputDevice();

    auto startTaps = [&](int count) {
        std::vector<std::unique_ptr<AppVolumeTap>> taps;
        for (int i = 0; i < count; ++i) {
            auto tap = std::make_unique<AppVolumeTap>(
                hw, std::set<AudioObjectID>{objects[std::size_t(i)]}, output, false, 0.5f);
            try {
                tap->start();
                taps.push_back(std::move(tap));
            } catch (const AudioError& e) {
                std::printf("tap %d failed: %s\n", i, e.what());
            }
        }
        return taps;
    };

    if (argc > 3 && QByteArray(argv[1]) == "hold") {
        auto taps = startTaps(std::clamp(QByteArray(argv[2]).toInt(), 0, 10));
        std::printf("holding %zu taps: pid %lld, daemon %lld\n", taps.size(), qint64(::getpid()),
                    daemon);
        std::fflush(stdout);
        wait(QByteArray(argv[3]).toInt() * 1000);
        return 0;
    }

    // The configurations, each set up, settled, measured and taken down in turn; `client` is
    // the process that stands for ours (the loopback's own for the floor). The daemon's gain
    // node is the design without a client node: one player moved into a null sink the daemon
    // runs, whose monitor, at the sink's volume, plays into the speakers.
    enum class Other { none, loopback, daemonGain };
    struct Config {
        const char* name;
        int taps;
        Other other;
    };
    const std::vector<Config> configs{{"untapped", 0, Other::none},
                                      {"one tap", 1, Other::none},
                                      {"ten taps", 10, Other::none},
                                      {"pw-loopback", 0, Other::loopback},
                                      {"daemon gain node", 0, Other::daemonGain}};
    struct Window {
        Usage ours;
        Usage server;
        Usage pulse;
        double load = 0;
    };
    int incomplete = 0;  // windows that ran with less than their configuration
    auto measure = [&](const Config& config) {
        auto taps = startTaps(config.taps);
        incomplete += int(taps.size()) < config.taps ? 1 : 0;
        QProcess loopback;
        QProcess gainNode;
        qint64 client = ::getpid();
        if (config.other == Other::daemonGain && !startDaemonGainNode(gainNode)) {
            ++incomplete;
        }
        if (config.other == Other::loopback) {
            // A sink of its own played into the speakers: a client node that runs every cycle.
            loopback.start(QStringLiteral("pw-loopback"),
                           {QStringLiteral("--capture-props=media.class=Audio/Sink "
                                           "node.name=lk.floor")});
            loopback.waitForStarted();
            client = loopback.processId();
        }
        wait(1500);
        const auto ours = threadsOf(client);
        const auto server = threadsOf(daemon);
        const auto pulseBefore = threadsOf(pulse);
        QElapsedTimer t;
        t.start();
        wait(windowMs);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        Window w{usageBetween(ours, threadsOf(client), seconds),
                 usageBetween(server, threadsOf(daemon), seconds),
                 usageBetween(pulseBefore, threadsOf(pulse), seconds), loadAverage()};
        taps.clear();
        for (QProcess* p : {&loopback, &gainNode}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                p->waitForFinished();
            }
        }
        wait(PipeWireAudioHardware::kLingerMs + 1000);
        return w;
    };
    std::vector<std::vector<Window>> windows(configs.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < configs.size(); ++k) {
            const std::size_t i = round % 2 ? configs.size() - 1 - k : k;
            windows[i].push_back(measure(configs[i]));
        }
    }
    std::vector<double> loads;
    for (const auto& list : windows) {
        for (const Window& w : list) {
            loads.push_back(w.load);
        }
    }
    std::printf(
        "FIGURE CPU at quantum 256, 10 players, %d rounds of %d ms windows, load %.1f-%.1f "
        "(median %.1f)\n",
        rounds, windowMs, *std::min_element(loads.begin(), loads.end()),
        *std::max_element(loads.begin(), loads.end()), median(loads));
    if (incomplete > 0) {
        std::printf("FIGURE %d windows ran with less than their configuration\n", incomplete);
    }
    std::vector<double> oneAdded, oneAddedWithoutPulse;
    for (std::size_t i = 0; i < configs.size(); ++i) {
        // withoutPulse: ours and the daemon's only. pipewire-pulse's main thread serves the
        // players' protocol, which no configuration touches, and its swings are the noisiest
        // part of the sum.
        std::vector<double> ours, server, pulses, added, withoutPulse, oursTicks, serverTicks;
        for (std::size_t r = 0; r < windows[i].size(); ++r) {
            const Window& w = windows[i][r];
            const Window& base = windows[0][r];
            ours.push_back(w.ours.cpu);
            server.push_back(w.server.cpu);
            pulses.push_back(w.pulse.cpu);
            oursTicks.push_back(w.ours.ticks);
            serverTicks.push_back(w.server.ticks);
            // The floor's client is a process of its own: all of it is added.
            const double baseOurs = configs[i].other == Other::loopback ? 0 : base.ours.cpu;
            withoutPulse.push_back(w.ours.cpu + w.server.cpu - base.server.cpu - baseOurs);
            added.push_back(withoutPulse.back() + w.pulse.cpu - base.pulse.cpu);
        }
        std::printf(
            "FIGURE %s: %s %.3f %% + daemon %.3f %% + pipewire-pulse %.3f %% of a core (ticks: "
            "%.2f + %.2f)",
            configs[i].name, configs[i].other == Other::loopback ? "pw-loopback" : "ours",
            median(ours), median(server), median(pulses), median(oursTicks), median(serverTicks));
        if (configs[i].taps == 1) {
            oneAdded = added;
            oneAddedWithoutPulse = withoutPulse;
        }
        // A sum's median and range, and for ten taps its ratio to the same sum for one.
        const auto printAdded = [&](const char* what, const std::vector<double>& sums,
                                    const std::vector<double>& one) {
            const auto [lo, hi] = std::minmax_element(sums.begin(), sums.end());
            std::printf("; %s %.3f %% (%.3f-%.3f)", what, median(sums), *lo, *hi);
            if (configs[i].taps == 10 && !one.empty()) {
                std::printf(", %.2fx one", median(sums) / std::max(1e-9, median(one)));
            }
        };
        if (i > 0) {
            printAdded("adds", added, oneAdded);
            printAdded("ours and the daemon's add", withoutPulse, oneAddedWithoutPulse);
        }
        std::printf("\n");
        // Every thread that woke more than once a second, by median over the windows.
        std::map<QByteArray, std::vector<double>> wakeups, cpu;
        for (const auto& [who, usage] :
             {std::pair{"ours", &Window::ours}, std::pair{"daemon", &Window::server},
              std::pair{"pipewire-pulse", &Window::pulse}}) {
            wakeups.clear();
            cpu.clear();
            for (const Window& w : windows[i]) {
                for (const auto& [name, rate] : (w.*usage).wakeups) {
                    wakeups[name].push_back(rate);
                    cpu[name].push_back((w.*usage).threadCpu.at(name));
                }
            }
            std::printf("  %s threads:", who);
            for (const auto& [name, rates] : wakeups) {
                if (median(rates) > 1) {
                    std::printf(" %s %.0f/s %.3f %%", name.constData(), median(rates),
                                median(cpu[name]));
                }
            }
            std::printf("\n");
        }
    }
    if (argc > 1 && QByteArray(argv[1]) == "cpu") {
        for (auto& p : players) {
            p->kill();
            p->waitForFinished();
        }
        return 0;
    }

    // Stalls: ten taps started, then stopped, three times; the replacements of a running tap
    // (same processes, new tap) that a changing process set causes; then the daemon stopped.
    StallMeter meter;
    meter.start();
    qint64 longestStart = 0;
    qint64 longestStop = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer step;
        step.start();
        auto taps = startTaps(10);
        longestStart = std::max(longestStart, step.nsecsElapsed() / 1000);
        wait(300);
        step.start();
        taps.clear();
        longestStop = std::max(longestStop, step.nsecsElapsed() / 1000);
        wait(PipeWireAudioHardware::kLingerMs + 1000);
    }
    const auto [startGap, startStall] = meter.stop();
    std::printf(
        "FIGURE longest main-loop gap, ten taps started from nothing and stopped: %.1f ms, "
        "longest stall %.1f ms (starting the ten took at most %.1f ms, stopping them %.1f ms)\n",
        startGap, startStall, double(longestStart) / 1000, double(longestStop) / 1000);
    {
        auto taps = startTaps(10);
        wait(300);
        meter.start();
        for (int round = 0; round < 20; ++round) {
            std::vector<std::unique_ptr<AppVolumeTap>> next;
            for (auto& tap : taps) {
                auto replacement =
                    std::make_unique<AppVolumeTap>(hw, tap->processObjects(), output, false, 0.5f);
                tap->stop();
                replacement->start();
                next.push_back(std::move(replacement));
            }
            taps = std::move(next);
            wait(50);
        }
        const auto [gap, stall] = meter.stop();
        std::printf(
            "FIGURE longest main-loop gap, ten running taps replaced 20 times: %.1f ms, longest "
            "stall %.1f ms\n",
            gap, stall);
    }
    wait(PipeWireAudioHardware::kLingerMs + 1000);
    meter.start();
    kill(pid_t(daemon), SIGSTOP);
    QElapsedTimer stopped;
    stopped.start();
    {
        auto taps = startTaps(10);
        std::printf("FIGURE with the daemon stopped: %zu of 10 taps started, in %lld ms\n",
                    taps.size(), stopped.elapsed());
        wait(std::max<qint64>(0, 5000 - stopped.elapsed()));
        kill(pid_t(daemon), SIGCONT);
        wait(1000);
    }
    const auto [stoppedGap, stoppedStall] = meter.stop();
    std::printf(
        "FIGURE longest main-loop gap with the daemon stopped for 5 s: %.1f ms, longest stall "
        "%.1f ms\n",
        stoppedGap, stoppedStall);
    for (auto& p : players) {
        p->kill();
        p->waitForFinished();
    }

    // Starting while the daemon is stopped: the program comes up at once and connects once the
    // daemon runs again.
    {
        kill(pid_t(daemon), SIGSTOP);
        meter.start();
        QElapsedTimer made;
        made.start();
        PipeWireAudioHardware late(::getpid());
        const qint64 constructed = made.elapsed();
        wait(5000);
        const auto [gap, stall] = meter.stop();
        kill(pid_t(daemon), SIGCONT);
        QElapsedTimer resumed;
        resumed.start();
        const bool connected = late.waitForConnection(std::chrono::seconds(5));
        std::printf(
            "FIGURE starting with the daemon stopped: constructor %lld ms, longest "
            "main-loop gap over 5 s %.1f ms, longest stall %.1f ms; connected %d, %lld ms after "
            "SIGCONT\n",
            constructed, gap, stall, int(connected), resumed.elapsed());
    }

    // A socket that takes connections and never answers, as a hung server would.
    const QByteArray silentName = "lk-silent-0";
    const QByteArray silentPath = qgetenv("XDG_RUNTIME_DIR") + "/" + silentName;
    const int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", silentPath.constData());
    if (silent < 0 || bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(silent, 64) != 0) {
        std::fprintf(stderr, "no silent socket\n");
        return 1;
    }
    qputenv("PIPEWIRE_REMOTE", silentName);
    {
        QElapsedTimer made;
        made.start();
        PipeWireAudioHardware unanswered(::getpid());
        std::printf("FIGURE starting against a server that never answers: %lld ms, connected %d\n",
                    made.elapsed(), int(unanswered.isConnected()));
        meter.start();
        wait(5000);
        const auto [gap, stall] = meter.stop();
        std::printf(
            "FIGURE longest main-loop gap while reconnecting to it for 5 s: %.1f ms, longest "
            "stall %.1f ms\n",
            gap, stall);
    }
    qunsetenv("PIPEWIRE_REMOTE");
    close(silent);
    unlink(silentPath.constData());
    return 0;
}
