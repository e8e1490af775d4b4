// What the desktop layer costs between refreshes: one timed scan of this machine's processes
// against its installed entries (steady, and with a process starting and ending each scan), and
// the catalog's first scan of 300 entries the size of real ones.
//
//   build/release/bin/bench-desktop
#include <benchmark/benchmark.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>

#include "Translations.h"
#include "platform/linux/desktop/LinuxAppCatalog.h"
#include "platform/linux/desktop/LinuxProcessInfo.h"
#include "platform/linux/desktop/LinuxWorkspace.h"

using namespace lk;

namespace {

// Shared by both variants of processScan. No connection is registered under that name, so the
// object it yields is simply an unconnected one.
LinuxWorkspace::Options untimed() {
    LinuxWorkspace::Options options;
    options.scanIntervalMs = 0;
    options.sleepBus = QDBusConnection(QStringLiteral("none"));  // never connected
    return options;
}

void processScan(benchmark::State& state) {
    // The Arg values at the registration below arrive here: 0 is the steady run, 1 the run with
    // churn.
    const bool churn = state.range(0) != 0;
    const LinuxAppCatalog catalog(LinuxAppCatalog::Environment::current());
    LinuxProcessInfo info;
    // Declared last, so the workspace is destroyed before the catalog and process info it was
    // built with.
    LinuxWorkspace workspace(catalog, info, untimed());
    for (auto _ : state) {
        // A new process for each scan to read, and the last one gone.
        std::optional<QProcess> sleeper;
        if (churn) {
            // Starting a process can cost more than the scan, so the clock stands still until the
            // child exists.
            state.PauseTiming();
            sleeper.emplace();
            sleeper->start(QStringLiteral("sleep"), {QStringLiteral("10")});
            sleeper->waitForStarted();
            state.ResumeTiming();
        }
        workspace.rescan();
        if (churn) {
            state.PauseTiming();
            sleeper->kill();
            // Waiting reaps the child, so its /proc entry is gone before the next scan.
            sleeper->waitForFinished();
            // Destroyed here while the clock is paused; left to the end of the scope, the teardown
            // would be timed.
            sleeper.reset();
            state.ResumeTiming();
        }
    }
    // Counted once after the loop, when the last sleeper has gone. The pattern picks the folders
    // named by a process number.
    state.counters["processes"] =
        double(QDir(info.procRoot()).entryList({QStringLiteral("[1-9]*")}, QDir::Dirs).size());
    state.counters["entries"] = double(catalog.applications().size());
}
BENCHMARK(processScan)->ArgName("churn")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void catalogFirstScan(benchmark::State& state) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/share/applications");
    QDir().mkpath(folder);
    const QByteArray translations = fullSetOfTranslations();
    constexpr int kEntries = 300;
    for (int i = 0; i < kEntries; ++i) {
        QFile file(folder + QStringLiteral("/org.example.App%1.desktop").arg(i));
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the entries");
            return;
        }
        // The file is closed, and so flushed, when it leaves scope at the end of each pass, before
        // any catalog reads it.
        file.write("[Desktop Entry]\nType=Application\nName=App" + QByteArray::number(i) +
                   "\nExec=app" + QByteArray::number(i) + "\nIcon=app\n" + translations);
    }
    for (auto _ : state) {
        // A new catalog for each iteration, so that no iteration profits from what an earlier
        // catalog has read.
        const LinuxAppCatalog catalog({dir.path() + QStringLiteral("/home"),
                                       {},
                                       {dir.path() + QStringLiteral("/share")},
                                       {},
                                       QStringLiteral("de_DE.UTF-8"),
                                       QStringLiteral("larkspindle")});
        int named = 0;
        // A folder that gives no list counts as empty: named stays 0 and the check below stops the
        // run.
        for (const QString& name : catalog.entries(folder).value_or(QStringList())) {
            const QString location = folder + u'/' + name;
            // Adds 1 only when the entry has both an identifier and a non-empty name.
            named += catalog.bundleIdentifier(location) && !catalog.displayName(location).isEmpty();
        }
        if (named != kEntries) {
            state.SkipWithError("not every entry was read");
            return;
        }
    }
}
BENCHMARK(catalogFirstScan)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application is constructed, so this must come first. A
    // value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);  // the workspace sets the icon theme
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
