// One store change reaching an open popover of 50 rows, on the simulated platform offscreen:
// a row's mute flips in the store (as its button does), the store republishes its rows, the
// list model reports one changed row and the shown rows rebind. The second benchmark adds the
// frame that shows it (the software renderer, as the program draws). The first is the store
// alone, with no view, so the view's share is the difference.
//
//   make bench        (Release build, then build/release/bin/bench-popover)
#include <benchmark/benchmark.h>

#include <QApplication>

#include "ViewRig.h"

using namespace lk;

namespace {

constexpr int kRows = 50;

struct Popover {
    ViewRig rig;
    QQuickWindow* window = nullptr;
    QString id = QStringLiteral("org.example.App25");

    explicit Popover(bool load = true) {
        for (int i = 0; i < kRows; ++i) {
            rig.addApp(QStringLiteral("org.example.App%1").arg(i), QStringLiteral("App %1").arg(i),
                       1000 + i, i % 2 == 0);
        }
        if (load) {
            window = rig.load(QStringLiteral("popover/PopoverWindow.qml"));
        }
    }
    void flip(bool muted) { rig.store().apply(Setting{muted, 1.0}, id); }
};

enum class Shown { nothing, rows, frame };

// Flips the mute of one row per iteration, with the popover not loaded, loaded, or also drawn.
void storeChange(benchmark::State& state, Shown shown) {
    Popover popover(shown != Shown::nothing);
    if (shown != Shown::nothing && !popover.window) {
        state.SkipWithError("the popover did not load");
        return;
    }
    bool muted = false;
    for (auto _ : state) {
        popover.flip(muted = !muted);
        QCoreApplication::sendPostedEvents();
        if (shown == Shown::frame) {
            benchmark::DoNotOptimize(popover.window->grabWindow());
        }
    }
    state.counters["rows"] = kRows;
}
BENCHMARK_CAPTURE(storeChange, WithoutView, Shown::nothing)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(storeChange, To50Rows, Shown::rows)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(storeChange, To50RowsAndFrame, Shown::frame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    chooseViewRenderer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
