// What the program's store costs while nothing changes: the real Linux platform, five players
// playing, no source muted or lowered (so no tap), for 30 seconds. Prints our process's CPU
// time over that wall time, as a share of one core; run inside a PipeWire session:
//
//   tools/pipewire-session.sh build/release/bin/measure-idle-cpu [seconds]
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "AudioRig.h"
#include "OwnCpu.h"
#include "StoreProgram.h"

using namespace lk;

namespace {}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 30;
    test::AudioRig rig;
    for (int i = 0; i < 5; ++i) {
        rig.play(rig.tone(300 + 100 * i, seconds + 10));
    }
    test::StoreProgram program;
    const AudioStore& store = program.store;
    // Start-up and the players' arrival are not idling.
    QTest::qWait(3000);
    const int playing = int(store.processes().size());
    const double cpu0 = test::ownCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // A plain event loop: QTest::qWait would wake us every few milliseconds itself.
    QEventLoop idle;
    QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    const double cpu = test::ownCpuSeconds() - cpu0;
    const double share = cpu / (double(wall.elapsed()) / 1000.0) * 100.0;
    std::printf(
        "idle, %d playing processes, %zu taps: %.3f s of CPU in %.1f s = %.3f %% of a core\n",
        playing, store.taps().size(), cpu, double(wall.elapsed()) / 1000.0, share);
    return 0;
}
