// One refresh of the store on the simulated platform: 300 installed apps, 10 of them tapped
// (muted), and a process list of 25 to 200 processes (the 100 of a busy desktop among them),
// half of them installed apps, the rest helpers and system processes without a bundle. The
// system is steady, so every refresh reads the list, keys each process, keeps the taps and
// rebuilds the rows. The time per refresh is the figure; the Big-O line says how it grows.
//
//   make bench        (Release build, then build/release/bin/bench-store)
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "StoreRig.h"

using namespace lk;

namespace {

constexpr int kInstalled = 300;
constexpr int kTapped = 10;

QString appId(int i) {
    return QStringLiteral("org.example.App%1").arg(i);
}

void refresh(benchmark::State& state) {
    const int processes = int(state.range(0));
    StoreRig rig;
    SimAudioHardware& audio = rig.audio;
    for (int i = 0; i < kInstalled; ++i) {
        rig.install(appId(i), QStringLiteral("App %1").arg(i));
    }
    QVariantList muted;
    for (int i = 0; i < kTapped; ++i) {
        muted.append(appId(i));
    }
    rig.defaults.setValue(QStringLiteral("muted"), muted);
    for (int i = 0; i < processes; ++i) {
        const std::int32_t pid = 1000 + i;
        if (i % 2 == 0) {
            // Apps first, so the ten muted ones always play (and are tapped).
            audio.addProcess(pid, appId((i / 2) % kInstalled), (i / 2) < kTapped || i % 3 == 0);
        } else {
            audio.addProcess(pid, std::nullopt, i % 5 == 0);
            rig.process.setName(pid, QByteArray("helper") + QByteArray::number(i));
            rig.process.setPath(pid, QByteArray("/usr/libexec/helper") + QByteArray::number(i));
        }
    }

    const std::unique_ptr<AudioStore> owned = rig.makeStore();
    AudioStore& store = *owned;
    if (int(store.taps().size()) != std::min(kTapped, (processes + 1) / 2)) {
        state.SkipWithError("the muted apps are not all tapped");
        return;
    }
    for (auto _ : state) {
        store.refresh();
        // The simulation logs every call for behaviour tests; a log that grows without end is
        // no cost of the store's.
        if (state.iterations() % 64 == 0) {
            audio.clearCalls();
        }
    }
    state.SetComplexityN(processes);
}

}  // namespace

BENCHMARK(refresh)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Complexity(benchmark::oN);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
