// Opens and closes the Settings window through the window owner, as the tray menu does, and
// prints how long it takes to show its first frame (the first time and warm) and the
// program's resident memory before, while open and after closing. Runs offscreen unless a
// display is given. Arguments are ignored (the bench runner passes Google Benchmark's).
#include <QApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "SceneFixture.h"
#include "app/Windows.h"
#include "platform/sim/SimBundleInfo.h"

namespace {

struct Resident {
    double total = 0;  // MiB
    double anon = 0;   // heap and other private memory
    double file = 0;   // pages of mapped files: code and data of the libraries
};

Resident resident() {
    Resident r;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        const std::string key = line.substr(0, line.find(':') + 1);
        const double kib = std::atof(line.c_str() + key.size());
        if (key == "VmRSS:") {
            r.total = kib / 1024.0;
        } else if (key == "RssAnon:") {
            r.anon = kib / 1024.0;
        } else if (key == "RssFile:") {
            r.file = kib / 1024.0;
        }
    }
    return r;
}

void print(const char* what, const Resident& r, const Resident& before) {
    std::printf("  resident %-22s %6.1f MiB (%+5.1f; heap %+5.1f, files %+5.1f)\n", what, r.total,
                r.total - before.total, r.anon - before.anon, r.file - before.file);
}

void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Milliseconds from openSettings() to the window's first swapped frame.
double openOnce(lk::Windows& windows) {
    QElapsedTimer timer;
    timer.start();
    windows.openSettings();
    QQuickWindow* window = windows.settings();
    if (!window) {
        return -1;
    }
    bool swapped = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&swapped] { swapped = true; });
    while (!swapped && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

void closeOnce(lk::Windows& windows) {
    if (QQuickWindow* window = windows.settings()) {
        window->close();
    }
    settle();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    lk::SceneFixture system(QDateTime(QDate(2026, 1, 5), QTime(8, 0)), [](lk::SceneFixture& s) {
        s.defaults().setValue(QStringLiteral("didShowWelcome"), true);
        s.defaults().setValue(QStringLiteral("checkUpdatesAutomatically"), false);
    });
    lk::SimBundleInfo info({{"CFBundleShortVersionString", "0.1.0"}, {"CFBundleVersion", "1"}});
    lk::Windows windows(system.store(), system.controller(), system.platform(), info, false);
    windows.start();
    settle();

    const Resident before = resident();
    const double first = openOnce(windows);
    settle();
    const Resident open = resident();
    closeOnce(windows);
    const Resident afterFirst = resident();

    constexpr int rounds = 20;
    std::vector<double> warm;
    for (int i = 0; i < rounds; ++i) {
        warm.push_back(openOnce(windows));
        closeOnce(windows);
    }
    const Resident afterRounds = resident();
    std::sort(warm.begin(), warm.end());

    std::printf("Settings window (%s)\n", qPrintable(QGuiApplication::platformName()));
    std::printf("  open to first frame, first   %6.1f ms\n", first);
    std::printf("  open to first frame, warm    %6.1f ms (median of %d, min %.1f, max %.1f)\n",
                warm[warm.size() / 2], rounds, warm.front(), warm.back());
    print("before opening", before, before);
    print("while open", open, before);
    print("after closing", afterFirst, before);
    print("after 20 more cycles", afterRounds, before);
    return 0;
}
