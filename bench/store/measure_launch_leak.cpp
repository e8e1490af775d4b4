// How long a newly started app plays at the wrong level before its stored choice holds: the
// program's store runs on the real Linux platform with the app stored as muted (or at 0.25),
// the app is started, and the speakers' monitor is read in 5 ms windows from the sound's first
// window on. Also: the time from a mute command to silence on an app that already plays.
// Prints one line per run and the range; run inside a PipeWire session:
//
//   tools/pipewire-session.sh build/release/bin/measure-launch-leak [runs]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "AudioRig.h"
#include "StoreProgram.h"

using namespace lk;
using lk::test::AudioRig;
using Program = lk::test::StoreProgram;

namespace {

const QString& kAppId = lk::test::kToneAppId;
constexpr int kWindow = AudioRig::kRate / 200;  // 5 ms

// Within `frames` recorded frames from `from`: the milliseconds from the first audible window
// to the end of the last window above `ceiling` (0 when no window is above it), and from `from`
// to the first audible window (absent when none is).
std::pair<double, std::optional<double>> wrongMs(const AudioRig& rig, qint64 from, qint64 frames,
                                                 double ceiling) {
    const auto s = rig.samples(from, from + frames);
    std::optional<qint64> onset;
    qint64 lastWrong = -1;
    for (qint64 w = 0; (w + 1) * kWindow * AudioRig::kChannels <= qint64(s.size()); ++w) {
        const std::vector<float> window(s.begin() + w * kWindow * AudioRig::kChannels,
                                        s.begin() + (w + 1) * kWindow * AudioRig::kChannels);
        const double level = AudioRig::rms(window);
        if (!onset && level > 1e-3) {
            onset = w;
        }
        if (level > ceiling) {
            lastWrong = w;
        }
    }
    const std::optional<double> heard =
        onset ? std::optional<double>(double(*onset) * 5.0) : std::nullopt;
    if (!onset || lastWrong < *onset) {
        return {0, heard};
    }
    return {double(lastWrong + 1 - *onset) * 5.0, heard};
}

void printRange(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%s: min %.0f ms, median %.0f ms, max %.0f ms\n", what, values.front(),
                values[values.size() / 2], values.back());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (qEnvironmentVariable("LK_PW_SESSION_DIR").isEmpty()) {
        std::fprintf(stderr, "run inside tools/pipewire-session.sh\n");
        return 2;
    }
    const QString recorder = lk::test::installTonePlayer();
    if (recorder.isEmpty()) {
        return 2;
    }

    struct Case {
        const char* name;
        Setting setting;
        double ceiling;  // above this a window is at the wrong level
    };
    const Case cases[] = {
        {"muted", {true, 1.0}, 1e-3},
        // 0.25 reads RMS 0.0884; 1 dB above it is wrong.
        {"0.25", {false, 0.25}, AudioRig::kFullRms * 0.25 * 1.122},
    };
    for (const Case& c : cases) {
        std::vector<double> leaks;
        for (int run = 0; run < runs; ++run) {
            AudioRig rig;
            Program program;
            program.store.apply(c.setting, kAppId);
            rig.record(recorder);
            QTest::qWait(300);
            const qint64 from = rig.frames();
            QProcess* player = rig.play(rig.tone(440, 5));
            if (!player) {
                return 1;
            }
            QTest::qWait(2500);
            const auto [ms, heard] = wrongMs(rig, from, rig.frames() - from, c.ceiling);
            std::printf("launch %s, run %d: %.0f ms at the wrong level", c.name, run + 1, ms);
            if (heard) {
                // What the player's own start-up takes is in it too: for comparison only.
                std::printf(", first heard %.0f ms after the player was started", *heard);
            }
            std::printf("\n");
            leaks.push_back(ms);
            program.store.stopAll();
        }
        printRange(c.name, leaks);
    }

    // A mute command on a playing app: from apply() to the first silent window.
    std::vector<double> toSilence;
    for (int run = 0; run < runs; ++run) {
        AudioRig rig;
        Program program;
        program.store.apply(Setting{false, 1.0}, kAppId);  // the last run's choice is stored
        rig.record(recorder);
        rig.play(rig.tone(440, 10));
        const bool playing = QTest::qWaitFor(
            [&] {
                const auto& apps = program.store.apps();
                return std::any_of(apps.begin(), apps.end(), [](const SoundSource& s) {
                    return s.id == kAppId && s.isPlaying;
                });
            },
            5000);
        if (!playing) {
            std::fprintf(stderr, "the app did not get its row\n");
            return 1;
        }
        QTest::qWait(300);
        const qint64 from = rig.frames();
        program.store.apply(Setting{true, 1.0}, kAppId);
        QTest::qWait(1000);
        const auto s = rig.samples(from, rig.frames());
        double ms = -1;
        for (qint64 w = 0; (w + 1) * kWindow * AudioRig::kChannels <= qint64(s.size()); ++w) {
            const std::vector<float> window(s.begin() + w * kWindow * AudioRig::kChannels,
                                            s.begin() + (w + 1) * kWindow * AudioRig::kChannels);
            if (AudioRig::rms(window) < 1e-4) {
                ms = double(w) * 5.0;
                break;
            }
        }
        std::printf("mute command, run %d: silent after %.0f ms\n", run + 1, ms);
        toSilence.push_back(ms);
        program.store.stopAll();
    }
    printRange("mute command to silence", toSilence);
    return 0;
}
