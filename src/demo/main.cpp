// A console demo of the audio engine: three simulated applications play tones, each through its
// own tap, while the demo changes their gains and prints, once a second, the level each one is
// heard at.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "audio/AppVolumeTap.h"
#include "audio/AudioError.h"
#include "audio/AudioObject.h"
#include "audio/AudioProcess.h"
#include "audio/ProcessLookup.h"
#include "platform/sim/SimAudioHardware.h"
#include "platform/sim/SimProcessInfo.h"
#ifdef LK_DEMO_PIPEWIRE
#include "platform/linux/desktop/LinuxProcessInfo.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"
#endif

using namespace lk;

namespace {

// The audio system the demo runs on, and how to hear what a process plays on it.
struct DemoPlatform {
    // Shown in the first line of output, along with the reason when the chosen audio system cannot
    // be reached.
    QString description;
    // The platform owns hardware and process. The functions below hold a raw pointer into the
    // hardware, so they are valid only as long as this member keeps it alive.
    std::unique_ptr<AudioHardware> hardware;
    std::unique_ptr<ProcessInfo> process;
    // main calls start after the taps are set up and stop after they are destroyed. Both must hold
    // a callable even when there is nothing to do, because calling an empty std::function throws.
    std::function<void()> start;
    std::function<void()> stop;
    std::function<std::optional<float>(AudioObjectID)> levelOf;  // RMS, when it can be measured
    std::function<QString()> leftovers;  // what is left in the system after the taps stopped
};

#ifdef LK_DEMO_PIPEWIRE
// The apps playing on this machine's PipeWire; levels are what each tap plays.
DemoPlatform makePipeWirePlatform() {
    auto info = std::make_unique<LinuxProcessInfo>();
    auto pw = std::make_unique<PipeWireAudioHardware>(info->getpid());
    // Taken before the unique_ptr is moved into the platform. The move hands over ownership but
    // leaves the object where it is, so the pointer in the lambdas stays valid.
    PipeWireAudioHardware* p = pw.get();
    DemoPlatform platform;
    // Waits up to two seconds. Without a server the run still goes on; only the description
    // changes.
    platform.description = pw->waitForConnection(std::chrono::seconds(2))
                               ? QStringLiteral("PipeWire, the applications playing now")
                               : QStringLiteral("PipeWire, but no PipeWire server answers");
    platform.start = [] {};
    platform.stop = [] {};
    platform.levelOf = [p](AudioObjectID process) { return p->outputLevel(process); };
    platform.leftovers = [p] { return p->leftovers(); };
    platform.hardware = std::move(pw);
    platform.process = std::move(info);
    return platform;
}
#endif

// The one place that picks the platform.
DemoPlatform makePlatform(bool pipewire) {
#ifdef LK_DEMO_PIPEWIRE
    if (pipewire) {
        return makePipeWirePlatform();
    }
#else
    if (pipewire) {
        // After this message control falls through to the simulated platform, so the option does
        // not end the program.
        std::fprintf(stderr, "built without PipeWire; running on simulated audio\n");
    }
#endif
    auto sim = std::make_unique<SimAudioHardware>();
    auto info = std::make_unique<SimProcessInfo>(4242);
    const AudioObjectID speakers = sim->addDevice(QStringLiteral("sim-speakers"));
    // main asks the system for the default output device and builds each tap on it, so one has to
    // be set before this function returns.
    sim->setDefaultOutputDevice(speakers);
    struct App {
        std::int32_t pid;
        const char* bundleID;
        const char* name;
        float hz;
    };
    for (const App& app : {App{1201, "com.spotify.client", "spotify", 440.0f},
                           App{1202, "org.mozilla.firefox", "firefox", 554.37f},
                           App{1203, "us.zoom.xos", "zoom", 659.25f}}) {
        SimAudioHardware::Process p;
        p.pid = app.pid;
        p.bundleID = QString::fromLatin1(app.bundleID);
        p.isPlaying = true;
        p.toneHz = app.hz;
        p.toneAmplitude = 0.5f;
        sim->addProcess(p);
        // The name is registered under the pid given to the process, since main looks names up by
        // pid.
        info->setName(app.pid, app.name);
    }
    SimAudioHardware* s = sim.get();
    DemoPlatform platform;
    platform.description = QStringLiteral(
        "simulated audio, 256-frame buffers at 48 kHz, tones of amplitude 0.5 "
        "(RMS 0.354 at full volume)");
    // A buffer of 256 frames at 48 kHz lasts about 5.3 ms.
    platform.start = [s] { s->startRealtime(256, 48000.0, true); };
    platform.stop = [s] { s->stopRealtime(); };
    platform.levelOf = [s](AudioObjectID process) { return s->outputLevel(process); };
    // The counts are taken when this is called, not when it is created, so main can ask after the
    // taps are gone and see what they left.
    platform.leftovers = [s] {
        return QStringLiteral("%1 taps, %2 aggregate devices, %3 IO procs")
            .arg(s->taps().size())
            .arg(s->aggregates().size())
            .arg(s->ioProcs().size());
    };
    platform.hardware = std::move(sim);
    platform.process = std::move(info);
    return platform;
}

// Each app's gain at second t of the demo.
float gainAt(int app, int t) {
    switch (app) {
        case 0:
            return std::max(0.0f, 1.0f - float(t) / 10.0f);  // fades out
        case 1:
            return t % 2 == 0 ? 0.0f : 0.6f;  // muted every other second
        default:
            return t < 5 ? 0.25f : 1.0f;  // lowered, then back to full
    }
}

// Draws a level as ten cells, where 0.354, the RMS of a full-volume tone of amplitude 0.5, fills
// them all. A level of 0.212 gives 5.99, rounds to 6 and draws "######....". The clamp matters for
// real audio, which can be louder than that.
QString bar(float level) {
    const int n = int(level / 0.354f * 10.0f + 0.5f);
    return QString(std::clamp(n, 0, 10), u'#').leftJustified(10, u'.');
}

struct Source {
    AudioProcess process;
    QString name;
    // Null when the tap could not be started; the source is still listed and its level still
    // queried.
    std::unique_ptr<AppVolumeTap> tap;
    // The gain last chosen for the tap, kept so that the next line can print it beside the level
    // it produced.
    float gain = 1.0f;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("larkspindle-demo"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated apps play tones through per-app volume taps."));
    parser.addHelpOption();
    QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                     QStringLiteral("How long to run (default 10)."),
                                     QStringLiteral("N"), QStringLiteral("10"));
    parser.addOption(secondsOption);
    QCommandLineOption pipewireOption(
        QStringLiteral("pipewire"),
        QStringLiteral("Use the real PipeWire: the apps playing now play through taps at full "
                       "volume, and one of them is lowered to 25 % after 2 s."));
    parser.addOption(pipewireOption);
    QCommandLineOption lowerOption(QStringLiteral("lower"),
                                   QStringLiteral("With --pipewire: the app to lower, by name or "
                                                  "pid (default: the first one playing)."),
                                   QStringLiteral("APP"));
    parser.addOption(lowerOption);
    parser.process(app);
    // Follows the option, not the platform that was built, and selects the gain plan used below.
    const bool realAudio = parser.isSet(pipewireOption);
    bool ok = false;
    const int seconds = parser.value(secondsOption).toInt(&ok);
    // toInt() clears ok for text such as "abc" or "2.5", so those end here too, along with 0 and
    // negative numbers.
    if (!ok || seconds < 1) {
        std::fprintf(stderr, "--seconds needs a whole number of at least 1\n");
        return 2;
    }

    // Declared before the sources so that it is destroyed after them: the taps refer to its
    // hardware.
    DemoPlatform platform = makePlatform(realAudio);
    AudioHardware& hardware = *platform.hardware;
    std::printf("Larkspindle audio engine demo: %s\n", qPrintable(platform.description));

    const AudioObjectID output = AudioObject::system(hardware).defaultOutputDevice();
    std::vector<Source> sources;
    for (const AudioProcess& p : AudioProcess::all(hardware, *platform.process)) {
        // Takes the first three playing processes and skips the rest.
        if (!p.isPlaying || sources.size() == 3) {
            continue;
        }
        Source s;
        s.process = p;
        // Falls back from the process name to the bundle ID and then to the pid, so there is
        // always something to print.
        s.name = ProcessLookup::name(*platform.process, p.pid)
                     .value_or(p.bundleID.value_or(QString::number(p.pid)));
        // Before the push, the list size equals the index this source will get, so the starting
        // gain matches what gainFor gives for that index at t = 0.
        s.gain = realAudio ? 1.0f : gainAt(int(sources.size()), 0);
        s.tap = std::make_unique<AppVolumeTap>(hardware, std::set<AudioObjectID>{p.objectID},
                                               output, false, s.gain);
        try {
            s.tap->start();
        } catch (const AudioError& e) {
            // A tap that fails to start is stopped and dropped, but its source is still added, so
            // one failure does not end the demo.
            std::printf("  %s: %s\n", qPrintable(s.name), e.what());
            s.tap->stop();
            s.tap.reset();
        }
        sources.push_back(std::move(s));
    }
    if (sources.empty()) {
        std::printf("No application is playing.\n");
        return 1;
    }
    // With real audio, one chosen app is lowered and the others stay at full volume.
    std::size_t lowered = 0;
    // The name must match exactly, including case. The scan does not stop at a match, so of two
    // sources with the same name the later one is taken; with no match the first source stays
    // chosen.
    if (parser.isSet(lowerOption)) {
        const QString wanted = parser.value(lowerOption);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (sources[i].name == wanted || QString::number(sources[i].process.pid) == wanted) {
                lowered = i;
            }
        }
    }
    auto gainFor = [&](std::size_t i, int t) {
        if (!realAudio) {
            return gainAt(int(i), t);
        }
        // The gain changes in tick 2, after that line has been put together, so "3 s" is the first
        // line to show 0.25.
        return i == lowered && t >= 2 ? 0.25f : 1.0f;
    };
    std::printf("%d s; each line: app  gain -> measured output level (RMS)\n", seconds);
    // Started only now, when the taps are in place with their initial gains.
    platform.start();

    int t = 0;
    QTimer tick;
    // Capturing by reference is fine here, since the timer fires only inside app.exec() and the
    // locals outlive that call.
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        ++t;
        QString line = QStringLiteral("%1 s").arg(t, 3);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            Source& s = sources[i];
            // The level is read before the gain changes, so each line pairs a level with the gain
            // that was in force during the second just ended. Line "1 s" therefore shows the gains
            // for t = 0: 1.00, 0.00 and 0.25 for the simulated apps.
            const std::optional<float> level = platform.levelOf(s.process.objectID);
            line +=
                QStringLiteral("  | %1 %2 -> %3 %4")
                    .arg(s.name, -8)
                    .arg(double(s.gain), 4, 'f', 2)
                    .arg(level ? QString::number(double(*level), 'f', 3) : QStringLiteral("  ?  "))
                    .arg(bar(level.value_or(0.0f)));
            s.gain = gainFor(i, t);
            if (s.tap) {
                s.tap->setTargetGain(s.gain);
            }
        }
        std::printf("%s\n", qPrintable(line));
        // Makes each line appear at once even when the output goes to a pipe or a file, where
        // stdout is normally buffered in blocks.
        std::fflush(stdout);
        if (t >= seconds) {
            tick.stop();
            app.quit();
        }
    });
    tick.start(1000);
    app.exec();

    // The taps must go before the platform stops and before the leftovers are counted; otherwise
    // the report would include taps still in use.
    for (Source& s : sources) {
        s.tap.reset();  // stops and destroys the tap and its aggregate device
    }
    platform.stop();
    std::printf("Stopped every tap; left in the audio system: %s\n",
                qPrintable(platform.leftovers()));
    return 0;
}
