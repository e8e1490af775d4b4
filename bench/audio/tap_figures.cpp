// Figures of taps on a real PipeWire, run inside the session script:
//
//   tools/pipewire-session.sh build/release/bin/tap-figures
//
// - the longest gap of a 16 ms timer on the main thread while ten taps start and stop, with
//   the server answering and with the PipeWire daemon stopped (SIGSTOP) for 5 s, and while
//   reconnecting to a server that takes the connection but never answers, and while starting
//   with the daemon stopped;
// - the CPU of one and of ten taps at quantum 256, ours and the daemon's, above the same
//   players untapped.
#include <signal.h>
#include <sys/resource.h>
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
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "OwnCpu.h"
#include "SessionDaemon.h"
#include "audio/AppVolumeTap.h"
#include "audio/AudioError.h"
#include "audio/AudioObject.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"

using namespace lk;

namespace {

double processCpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
           double(sysconf(_SC_CLK_TCK));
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    QProcess::execute(
        QStringLiteral("sox"),
        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
         QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), tone,
         QStringLiteral("synth"), QStringLiteral("120"), QStringLiteral("sine"),
         QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.5")});
    QProcess::execute(QStringLiteral("pw-metadata"),
                      {QStringLiteral("-n"), QStringLiteral("settings"), QStringLiteral("0"),
                       QStringLiteral("clock.force-quantum"), QStringLiteral("256")});
    const qint64 daemon = lk::test::sessionDaemon();

    PipeWireAudioHardware hw(::getpid());
    if (!hw.waitForConnection(std::chrono::seconds(5)) || daemon == 0) {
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

    // CPU over 10 s: ours plus the daemon's, for `count` taps.
    auto cpu = [&](int count) {
        auto taps = startTaps(count);
        wait(1500);
        const double ours = test::ownCpuSeconds();
        const double server = processCpuSeconds(daemon);
        QElapsedTimer t;
        t.start();
        wait(10000);
        const double seconds = double(t.elapsed()) / 1000;
        const double oursShare = (test::ownCpuSeconds() - ours) / seconds * 100;
        const double serverShare = (processCpuSeconds(daemon) - server) / seconds * 100;
        taps.clear();
        wait(PipeWireAudioHardware::kLingerMs + 1500);
        return std::pair{oursShare, serverShare};
    };
    const auto idle = cpu(0);
    const auto one = cpu(1);
    const auto ten = cpu(10);
    std::printf("FIGURE CPU at quantum 256, 10 players: untapped ours %.2f %% daemon %.2f %%\n",
                idle.first, idle.second);
    std::printf("FIGURE one tap adds ours %.2f %% + daemon %.2f %% = %.2f %% of a core\n",
                one.first - idle.first, one.second - idle.second,
                one.first + one.second - idle.first - idle.second);
    std::printf(
        "FIGURE ten taps add ours %.2f %% + daemon %.2f %% = %.2f %% of a core (%.2fx one)\n",
        ten.first - idle.first, ten.second - idle.second,
        ten.first + ten.second - idle.first - idle.second,
        (ten.first + ten.second - idle.first - idle.second) /
            std::max(1e-9, one.first + one.second - idle.first - idle.second));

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
