// What taps cost on a real PipeWire, window by window, run inside the session script:
//
//   tools/pipewire-session.sh build/release/bin/tap-cost [ROUNDS] [SECONDS]
//
// Ten players at quantum 256. Each round measures, one window each and in turn, no tap, one
// tap, ten taps and, for a floor, a bare `pw-loopback` client; so a change in the machine's load
// touches every configuration alike. A window's line gives the CPU of our process, of PipeWire
// and of pipewire-pulse (where the players' streams run), each the run time of its threads from
// /proc/PID/task/*/schedstat in % of a core; the load average; and how often each of our threads
// woke (voluntary switches a second): only the data thread should wake once per cycle. The last
// lines are medians over the rounds of what each configuration adds to the untapped window of
// its round.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "AudioRig.h"
#include "SessionDaemon.h"
#include "audio/AppVolumeTap.h"
#include "audio/AudioError.h"
#include "audio/AudioObject.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"

using namespace lk;

namespace {

// Run time of every thread of a process so far, in seconds (schedstat counts nanoseconds, where
// /proc/PID/stat counts 10 ms ticks).
double processCpu(qint64 pid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    double total = 0;
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (f.open(QIODevice::ReadOnly)) {
            total += f.readAll().split(' ').value(0).toDouble() / 1e9;
        }
    }
    return total;
}

// Thread name → voluntary context switches so far, for our own threads.
std::map<QString, long> wakeUps() {
    std::map<QString, long> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString name =
            (tid.toLongLong() == ::getpid() ? QStringLiteral("main")
                                            : QString::fromUtf8(comm.readAll().trimmed())) +
            QLatin1Char('/') + tid;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:")) {
                out[name] = line.mid(line.indexOf(':') + 1).trimmed().toLong();
            }
        }
    }
    return out;
}

// The session's process called `name` (its runtime folder is ours); 0 when there is none.
qint64 sessionProcess(const QByteArray& name) {
    const QByteArray runtime = "XDG_RUNTIME_DIR=" + qgetenv("XDG_RUNTIME_DIR");
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
        QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name &&
            environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(runtime)) {
            return entry.toLongLong();
        }
    }
    return 0;
}

double loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : 0;
}

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    lk::test::AudioRig rig;
    const QString tone = rig.tone(440, rounds * 60 + 60);
    lk::test::AudioRig::run(QStringLiteral("pw-metadata"),
                            {QStringLiteral("-n"), QStringLiteral("settings"), QStringLiteral("0"),
                             QStringLiteral("clock.force-quantum"), QStringLiteral("256")});
    const qint64 daemon = lk::test::sessionDaemon();
    // The players are pulse clients: their streams run in pipewire-pulse.
    const qint64 pulse = sessionProcess("pipewire-pulse");
    PipeWireAudioHardware hw(::getpid());
    if (!hw.waitForConnection(std::chrono::seconds(5)) || daemon == 0 || pulse == 0) {
        std::fprintf(stderr, "no PipeWire session\n");
        return 1;
    }
    std::vector<AudioObjectID> objects;
    for (int i = 0; i < 10; ++i) {
        objects.push_back(lk::test::AudioRig::playingObject(hw, rig.play(tone)));
    }
    AudioObject system(hw, kAudioObjectSystemObject);
    const AudioObjectID output = system.defaultOutputDevice();

    // Configuration → one share per window and side: ours, PipeWire's, pipewire-pulse's.
    struct Shares {
        double ours = 0;
        double pipewire = 0;
        double pulse = 0;
        double total() const { return ours + pipewire + pulse; }
    };
    std::map<QString, std::vector<Shares>> figures;
    const auto window = [&](const QString& config, qint64 client) {
        const auto before = wakeUps();
        const qint64 own = client ? client : ::getpid();
        const double ours = processCpu(own);
        const double server = processCpu(daemon);
        const double pulseBefore = processCpu(pulse);
        QElapsedTimer t;
        t.start();
        wait(seconds * 1000);
        const double s = double(t.elapsed()) / 1000;
        const Shares shares{(processCpu(own) - ours) / s * 100,
                            (processCpu(daemon) - server) / s * 100,
                            (processCpu(pulse) - pulseBefore) / s * 100};
        figures[config].push_back(shares);
        QString threads;
        if (!client) {
            for (const auto& [name, count] : wakeUps()) {
                const auto was = before.find(name);
                const double rate = double(count - (was == before.end() ? 0 : was->second)) / s;
                if (rate >= 1) {
                    threads += QStringLiteral(" %1:%2").arg(name).arg(rate, 0, 'f', 0);
                }
            }
        }
        std::printf(
            "WINDOW %-8s ours %.3f %% pipewire %.3f %% pulse %.3f %% total %.3f %% load %.2f "
            "wake/s%s\n",
            qPrintable(config), shares.ours, shares.pipewire, shares.pulse, shares.total(),
            loadAverage(), qPrintable(threads));
        std::fflush(stdout);
    };
    const auto tapped = [&](int count) {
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
        wait(1500);
        window(count == 0 ? QStringLiteral("none") : QStringLiteral("taps-%1").arg(count), 0);
        taps.clear();
        if (count > 0) {
            wait(PipeWireAudioHardware::kLingerMs + 1500);
        }
    };
    for (int round = 0; round < rounds; ++round) {
        tapped(0);
        tapped(1);
        tapped(10);
        QProcess loopback;
        loopback.start(QStringLiteral("pw-loopback"), {});
        loopback.waitForStarted();
        wait(1500);
        window(QStringLiteral("loopback"), loopback.processId());
        loopback.terminate();
        loopback.waitForFinished(2000);
        wait(1000);
    }
    // What a configuration adds: the median over the rounds of its window less the untapped
    // window of the same round, side by side.
    const auto added = [&](const QString& config, double Shares::*side) {
        std::vector<double> v;
        for (std::size_t r = 0; r < figures[config].size(); ++r) {
            v.push_back(figures[config][r].*side - figures[QStringLiteral("none")][r].*side);
        }
        return median(v);
    };
    const auto addedTotal = [&](const QString& config) {
        std::vector<double> v;
        for (std::size_t r = 0; r < figures[config].size(); ++r) {
            v.push_back(figures[config][r].total() - figures[QStringLiteral("none")][r].total());
        }
        return median(v);
    };
    for (const QString& config :
         {QStringLiteral("taps-1"), QStringLiteral("taps-10"), QStringLiteral("loopback")}) {
        std::printf("ADDED %-8s ours %.3f %% pipewire %.3f %% pulse %.3f %% total %.3f %%\n",
                    qPrintable(config), added(config, &Shares::ours),
                    added(config, &Shares::pipewire), added(config, &Shares::pulse),
                    addedTotal(config));
    }
    std::printf("RATIO ten taps / one tap: %.2f (totals), %.2f (ours + pipewire)\n",
                addedTotal(QStringLiteral("taps-10")) /
                    std::max(1e-9, addedTotal(QStringLiteral("taps-1"))),
                (added(QStringLiteral("taps-10"), &Shares::ours) +
                 added(QStringLiteral("taps-10"), &Shares::pipewire)) /
                    std::max(1e-9, added(QStringLiteral("taps-1"), &Shares::ours) +
                                       added(QStringLiteral("taps-1"), &Shares::pipewire)));
    return 0;
}
