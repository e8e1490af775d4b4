// The workspace against real processes and files: running applications from app scopes,
// flatpak ids and entry programs; launch and exit signals from real children; logind's wake
// signal from a peer on a private bus; URLs handed to an opener; icons from entries.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <future>

#include "FakeProcRoot.h"
#include "TestFile.h"
#include "platform/linux/desktop/LinuxAppCatalog.h"
#include "platform/linux/desktop/LinuxProcessInfo.h"
#include "platform/linux/desktop/LinuxWorkspace.h"

using namespace lk;

namespace {

// Nothing is escaped here: callers quote the Exec value themselves, and extra must be whole lines
// that end in a newline.
QByteArray entry(const QString& name, const QString& exec, const QByteArray& extra = {}) {
    return "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" + exec.toUtf8() +
           "\n" + extra;
}

// A data folder of entries and the catalog over it alone.
struct Desktop {
    // The folder and everything in it is deleted with this object, so a Desktop has to outlive the
    // programs started from it and the catalogs made over it.
    QTemporaryDir dir;
    QString share() const { return dir.path() + QStringLiteral("/share"); }
    QString applications() const { return share() + QStringLiteral("/applications"); }
    void add(const QString& file, const QByteArray& content) {
        writeFile(applications() + u'/' + file, content);
    }
    // The paths handed over lie inside the temporary folder, and nothing creates "nohome", so
    // entries installed on the machine do not change the results. Tests add their entries before
    // they call this.
    LinuxAppCatalog catalog() const {
        return LinuxAppCatalog({dir.path(),
                                dir.path() + QStringLiteral("/nohome"),
                                {share()},
                                {},
                                QStringLiteral("C"),
                                QStringLiteral("larkspindle")});
    }
};

// A program of its own, with an entry: other sleep processes on the machine come and go
// meanwhile.
QString addSleeper(Desktop& desktop, const QString& entryId = QStringLiteral("sleeper")) {
    // The file is called sleeper whatever entryId says, so a test can give the entry another name
    // and see which of the two an answer came from.
    const QString program = desktop.dir.path() + QStringLiteral("/bin/sleeper");
    QDir().mkpath(QFileInfo(program).path());
    QFile::copy(QFileInfo(QStringLiteral("/bin/sleep")).canonicalFilePath(), program);
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    desktop.add(entryId + QStringLiteral(".desktop"), entry("Sleeper", program));
    return program;
}

// The common base of the tests: with interval 0 they count on no timed scan, and the list of
// running applications moves when the test asks for a scan. A test that needs a timer, a bus or an
// opener changes that one field in its copy.
LinuxWorkspace::Options quiet() {
    LinuxWorkspace::Options options;
    options.scanIntervalMs = 0;
    options.sleepBus = QDBusConnection(QStringLiteral("none"));  // never connected
    return options;
}

// Returns the first process with this parent and this executable, or nothing while the child has
// yet to appear, so callers poll. Folder names in /proc that are no numbers convert to 0 and are
// skipped.
std::optional<std::int32_t> childOf(const LinuxProcessInfo& info, std::int32_t parent,
                                    const QString& exe) {
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const int pid = name.toInt();
        if (pid > 0 && info.parentPid(pid) == parent && info.executablePath(pid) == exe) {
            return pid;
        }
    }
    return std::nullopt;
}

// The desktop of the attribution cases: entries, and the processes that run.
std::vector<FakeProcess> attributionDesktop(Desktop& desktop) {
    desktop.add("firefox.desktop", entry("Firefox", "/usr/lib/firefox/firefox %u"));
    // The program is quoted and followed by an argument, so the Exec line has to be parsed before
    // it can match /opt/app/app.
    desktop.add("app.desktop", entry("App", "\"/opt/app/app\" --start"));
    desktop.add("mpv.desktop", entry("mpv", "/usr/bin/mpv --player-operation-mode=pseudo-gui"));
    // ffmpeg is merely an argument here and the program is sh. Pid 302, which runs
    // /usr/bin/ffmpeg, must not be taken for this entry.
    desktop.add("ffmpeg-tools.desktop", entry("Tools", "sh -c ffmpeg"));
    // This entry and Spotify's both start /usr/bin/flatpak, so the program cannot tell them apart;
    // the X-Flatpak id does.
    desktop.add("us.zoom.Zoom.desktop",
                entry("Zoom", "/usr/bin/flatpak run --command=zoom us.zoom.Zoom %U",
                      "X-Flatpak=us.zoom.Zoom\n"));
    desktop.add("com.spotify.Client.desktop",
                entry("Spotify", "/usr/bin/flatpak run com.spotify.Client",
                      "X-Flatpak=com.spotify.Client\n"));
    // Two entries share one program. The one whose file name equals the program's name, chromium,
    // is the one to win.
    desktop.add("chromium.desktop", entry("Chromium", "/usr/lib/chromium/chromium"));
    desktop.add("chromium-incognito.desktop",
                entry("Chromium (Incognito)", "/usr/lib/chromium/chromium --incognito"));
    // Again two entries for one program, but neither is named after soffice.bin. Choosing one
    // would be a guess, so the process stays without an app.
    desktop.add("libreoffice-calc.desktop",
                entry("Calc", "/usr/lib/libreoffice/program/soffice.bin --calc"));
    desktop.add("libreoffice-writer.desktop",
                entry("Writer", "/usr/lib/libreoffice/program/soffice.bin --writer"));
    // The entry names a launcher that is not among the processes. Pid 900 runs another file of the
    // same folder, /opt/zoom, and has parent 1, as a process has once its launcher is gone.
    desktop.add("Zoom.desktop", entry("Zoom (deb)", "/opt/zoom/ZoomLauncher %U"));
    const QString spotifyInfo = QStringLiteral("[Application]\nname=com.spotify.Client\n");

    const QString plain = QStringLiteral("0::/user.slice/user-1000.slice/session-2.scope\n");
    const QString firefox = FakeProcRoot::userUnit(QStringLiteral("app-gnome-firefox-100.scope"));
    const QString zoom = FakeProcRoot::userUnit(QStringLiteral("app-flatpak-us.zoom.Zoom-9.scope"));
    // The shell must stay first: newProcessOffTheMainThread starts with that process alone and
    // adds the others later. Pid 303 hangs below the shell and not below mpv, so it shares nothing
    // with mpv but the folder /usr/bin.
    return {
        FakeProcess{50, 1, "/usr/bin/gnome-shell", plain, {}},
        FakeProcess{100, 50, "/usr/lib/firefox/firefox", firefox, {}},
        FakeProcess{102, 100, "/usr/lib/firefox/firefox", firefox, {}},
        FakeProcess{200, 50, "/opt/app/app", plain, {}},
        FakeProcess{201, 200, "/opt/app/helper/renderer", plain, {}},
        FakeProcess{300, 50, "/usr/bin/xterm", plain, {}},
        FakeProcess{301, 300, "/usr/bin/mpv", plain, {}},
        FakeProcess{302, 301, "/usr/bin/ffmpeg", plain, {}},
        FakeProcess{303, 50, "/usr/bin/ffplay", plain, {}},
        FakeProcess{500, 50, "/usr/bin/bwrap", zoom, {}},
        FakeProcess{501, 500, "/usr/bin/bwrap", zoom, {}},
        FakeProcess{502, 501, "/app/lib/zoom/zoom", zoom, {}},
        FakeProcess{700, 50, "/usr/bin/bwrap", plain, spotifyInfo},
        FakeProcess{701, 700, "/app/bin/spotify", plain, spotifyInfo},
        FakeProcess{800, 50, "/usr/lib/chromium/chromium", plain, {}},
        FakeProcess{810, 50, "/usr/lib/libreoffice/program/soffice.bin", plain, {}},
        FakeProcess{900, 1, "/opt/zoom/zoom", plain, {}},
        FakeProcess{901, 900, "/opt/zoom/ZoomWebviewHost", plain, {}},
    };
}

}  // namespace

// A test builds its parts in a fixed order: the entries, the catalog over them, the process
// source, then the workspace, which is thereby destroyed before the parts it was given.
// Constructing the workspace already scans once, so processes present by then are known without a
// rescan() and later ones are not. Signal spies are attached after that first scan and so count
// later changes.
class TestLinuxWorkspace : public QObject {
    Q_OBJECT
private slots:
    void attribution_data();
    void attribution();
    // Both tests run over the same table, so the answer for an unscanned process is held to the
    // same expectations as that for a scanned one. The "running" column goes unused there.
    void newProcessOffTheMainThread_data() { attribution_data(); }
    void newProcessOffTheMainThread();
    void changesBetweenScans_data();
    void changesBetweenScans();
    void launchAndTerminateOfRealChild();
    void slowTimerScans();
    void wakeFromLogindOnly();
    void becameActiveOncePerActivation();
    void openUrl_data();
    void openUrl();
    void openApplication();
    void iconsAndLocations();
    void newProcessIsKnownAtOnce();
};

// The ids are canonical ones, not plain file names: firefox.desktop gives org.mozilla.firefox and
// us.zoom.Zoom.desktop gives us.zoom.xos, while app.desktop simply stays "app". A helper has an
// empty "running" and a filled "keyedTo"; a process no entry accounts for has both empty.
void TestLinuxWorkspace::attribution_data() {
    QTest::addColumn<int>("pid");
    QTest::addColumn<QString>("running");  // the app this pid is, empty when it is none
    QTest::addColumn<QString>("keyedTo");  // the app its responsible process is, or empty

    QTest::newRow("browser is the scope leader") << 100 << "org.mozilla.firefox"
                                                 << "org.mozilla.firefox";
    QTest::newRow("renderer keyed to its browser through the scope") << 102 << ""
                                                                     << "org.mozilla.firefox";
    QTest::newRow("app under /opt by its program") << 200 << "app"
                                                   << "app";
    QTest::newRow("helper under /opt/app keyed by folder") << 201 << ""
                                                           << "app";
    QTest::newRow("tool in /usr/bin is its own app") << 301 << "io.mpv.Mpv"
                                                     << "io.mpv.Mpv";
    // ffmpeg has no entry and /usr/bin gives no common folder, so the link to mpv is the parent:
    // 302 was started by 301.
    QTest::newRow("tool launched by a /usr/bin app answers to it") << 302 << ""
                                                                   << "io.mpv.Mpv";
    // ffplay lies in the same folder as mpv but was started by the shell, so no chain of parents
    // leads to mpv.
    QTest::newRow("/usr/bin app claims no unrelated /usr/bin tool") << 303 << ""
                                                                    << "";
    QTest::newRow("terminal without entry is no app") << 300 << ""
                                                      << "";
    QTest::newRow("flatpak zoom by its scope, canonical") << 500 << "us.zoom.xos"
                                                          << "us.zoom.xos";
    QTest::newRow("flatpak zoom's process keyed to it") << 502 << ""
                                                        << "us.zoom.xos";
    // The cgroup is the plain session's, so the id has to come from the sandbox info. Pid 701
    // carries the same info but is the child of 700, and so it is the helper.
    QTest::newRow("flatpak without a scope by its sandbox") << 700 << "com.spotify.client"
                                                            << "com.spotify.client";
    QTest::newRow("child in that sandbox") << 701 << ""
                                           << "com.spotify.client";
    QTest::newRow("same program, entry named after it wins") << 800 << "org.chromium.Chromium"
                                                             << "org.chromium.Chromium";
    QTest::newRow("same program, no entry named after it: neither") << 810 << ""
                                                                    << "";
    // No entry has /opt/zoom/zoom as its program. The entry is found because its own program,
    // /opt/zoom/ZoomLauncher, has the same app folder.
    QTest::newRow("main binary of an exited launcher by its folder") << 900 << "us.zoom.xos"
                                                                     << "us.zoom.xos";
    QTest::newRow("its helper answers to it") << 901 << ""
                                              << "us.zoom.xos";
}

void TestLinuxWorkspace::attribution() {
    QFETCH(int, pid);
    QFETCH(QString, running);
    QFETCH(QString, keyedTo);

    Desktop desktop;
    FakeProcRoot root;
    for (const FakeProcess& p : attributionDesktop(desktop)) {
        root.add(p);
    }

    const LinuxAppCatalog catalog = desktop.catalog();
    LinuxProcessInfo info(root.path());
    LinuxWorkspace workspace(catalog, info, quiet());

    const auto app = workspace.runningApplication(pid);
    QCOMPARE(app ? app->bundleID.value_or(QString()) : QString(), running);
    if (app) {
        QCOMPARE(app->policy, ActivationPolicy::regular);
        // For this platform the location of an application is its entry file, not its executable.
        QVERIFY(app->bundleLocation->startsWith(desktop.applications()));
        // The answer for one pid and the full list must agree on the same value.
        QVERIFY(workspace.runningApplications().contains(*app));
    }
    // What the store asks of a helper: its responsible process, and that process's app.
    const auto owner = workspace.runningApplication(info.responsiblePid(pid));
    QCOMPARE(owner ? owner->bundleID.value_or(QString()) : QString(), keyedTo);
    // The id a process has here, main process included.
    QCOMPARE(workspace.applicationOf(pid).value_or(QString()), keyedTo);
    // The seven are pids 100, 200, 301, 500, 700, 800 and 900. Processes are counted, not ids: the
    // flatpak Zoom and the deb one are both us.zoom.xos.
    QCOMPARE(workspace.runningApplications().size(), 7);
}

// A process the desktop has not scanned yet (a stream's first sound): the resolver answers on
// another thread as the workspace itself then does, and tells the workspace nothing.
void TestLinuxWorkspace::newProcessOffTheMainThread() {
    QFETCH(int, pid);
    QFETCH(QString, keyedTo);

    Desktop desktop;
    FakeProcRoot root;
    const std::vector<FakeProcess> processes = attributionDesktop(desktop);
    // The first scan, made in the constructor below, finds just this process, which is no app. The
    // others appear afterwards with no rescan.
    root.add(processes.front());  // the shell alone
    const LinuxAppCatalog catalog = desktop.catalog();
    LinuxProcessInfo info(root.path());
    LinuxWorkspace workspace(catalog, info, quiet());
    QSignalSpy launched(&workspace, &Workspace::didLaunchApplication);
    QVERIFY(workspace.runningApplications().isEmpty());
    for (std::size_t i = 1; i < processes.size(); ++i) {
        root.add(processes[i]);
    }

    const std::shared_ptr<const AppResolver> resolver = workspace.resolver();
    // std::launch::async forces another thread; the default policy could run the call on this one
    // inside get(). As get() waits for the end, the captured references stay valid.
    const auto answer =
        std::async(std::launch::async, [&] { return resolver->applicationOf(pid); }).get();
    QCOMPARE(answer.value_or(QString()), keyedTo);
    // A signal queued by the lookup would be delivered here, so the count of 0 also covers late
    // ones.
    QCoreApplication::processEvents();
    QCOMPARE(launched.count(), 0);
    QVERIFY(workspace.runningApplications().isEmpty());
    // The workspace answers for a process it has not scanned, too, although its list was still
    // empty a line earlier.
    QCOMPARE(workspace.applicationOf(pid).value_or(QString()), keyedTo);
}

// The columns describe pid 100 and its parent, pid 90, before and after one change. With
// newProcess false the same process goes on, keeping its start time; with true another one has
// taken the pid.
void TestLinuxWorkspace::changesBetweenScans_data() {
    QTest::addColumn<QString>("parentExe");
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("unit");  // empty for none
    QTest::addColumn<int>("scans");     // before the change
    QTest::addColumn<bool>("newProcess");
    QTest::addColumn<bool>("parentEnds");
    QTest::addColumn<QString>("exeAfter");
    QTest::addColumn<QString>("unitAfter");
    QTest::addColumn<QString>("before");  // the app pid 100 is; empty for none
    QTest::addColumn<QString>("after");

    const QString shell = QStringLiteral("/usr/bin/gnome-shell");
    const QString mpv = QStringLiteral("/usr/bin/mpv");
    const QString tool = QStringLiteral("/usr/bin/tool");
    const QString scope = QStringLiteral("app-gnome-firefox-100.scope");
    // A script that ends in exec keeps pid and start time, so an unchanged identity must not stop
    // the workspace from looking at the program again.
    QTest::newRow("launcher script runs the entry's program")
        << shell << "/usr/bin/sh"
        << "" << 2 << false << false << mpv << ""
        << ""
        << "io.mpv.Mpv";
    // One scan before the change means that the process was seen just once, without its unit. That
    // first answer must not be kept.
    QTest::newRow("moved into its app unit just after it started")
        << shell << tool << "" << 1 << false << false << tool << scope << ""
        << "org.mozilla.firefox";
    // Program and parent stay the same here. Apart from the unit, the start time is what shows
    // that this is another process, so nothing remembered for the old one may be used.
    QTest::newRow("pid taken by a process of an app unit")
        << shell << tool << "" << 2 << true << false << tool << scope << ""
        << "org.mozilla.firefox";
    QTest::newRow("pid taken by a process of no app unit")
        << shell << tool << scope << 2 << true << false << tool << ""
        << "org.mozilla.firefox"
        << "";
    // At first pid 90 is the app and 100 its helper, so 100 is none. Once 90 is gone nothing
    // stands above 100, and it becomes the app itself.
    QTest::newRow("helper leads once the main process ended")
        << mpv << mpv << "" << 2 << false << true << mpv << ""
        << ""
        << "io.mpv.Mpv";
}

// What a process is when it changes between two scans: another program, another unit, another
// process with its pid, another parent.
void TestLinuxWorkspace::changesBetweenScans() {
    QFETCH(QString, parentExe);
    QFETCH(QString, exe);
    QFETCH(QString, unit);
    QFETCH(int, scans);
    QFETCH(bool, newProcess);
    QFETCH(bool, parentEnds);
    QFETCH(QString, exeAfter);
    QFETCH(QString, unitAfter);
    QFETCH(QString, before);
    QFETCH(QString, after);

    Desktop desktop;
    desktop.add("firefox.desktop", entry("Firefox", "/usr/lib/firefox/firefox %u"));
    desktop.add("mpv.desktop", entry("mpv", "/usr/bin/mpv --player-operation-mode=pseudo-gui"));
    const QString plain = QStringLiteral("0::/user.slice/user-1000.slice/session-2.scope\n");
    auto cgroup = [&](const QString& name) {
        return name.isEmpty() ? plain : FakeProcRoot::userUnit(name);
    };
    FakeProcRoot root;
    // The last value is the start time: 500 for the parent and 1000 for the child, so the parent
    // is the older one.
    root.add({90, 1, parentExe, plain, {}, {}, {}, {}, 500});
    root.add({100, 90, exe, cgroup(unit), {}, {}, {}, {}, 1000});
    const LinuxAppCatalog catalog = desktop.catalog();
    LinuxProcessInfo info(root.path());
    LinuxWorkspace workspace(catalog, info, quiet());
    // The constructor did the first scan, so the loop starts at 1: scans = 1 adds none and scans =
    // 2 adds one.
    for (int i = 1; i < scans; ++i) {
        workspace.rescan();
    }
    const auto app = [&] {
        const auto running = workspace.runningApplication(100);
        return running ? running->bundleID.value_or(QString()) : QString();
    };
    QCOMPARE(app(), before);

    if (parentEnds) {
        root.remove(90);
    }
    // The fake process is taken out and put back under its pid before the next scan, which
    // therefore sees one change and no moment without the process.
    root.remove(100);
    root.add({100,
              parentEnds ? 1 : 90,
              exeAfter,
              cgroup(unitAfter),
              {},
              {},
              {},
              {},
              newProcess ? 2000 : 1000});
    workspace.rescan();
    QCOMPARE(app(), after);
}

// A real program started from an entry: one launch signal for it (not for its child running the
// same program), nothing while it runs, one exit signal when it ends.
void TestLinuxWorkspace::launchAndTerminateOfRealChild() {
    Desktop desktop;
    // A copy of the shell under its own name: no other process on the machine runs this file, so
    // the counts below belong to this test.
    const QString program = desktop.dir.path() + QStringLiteral("/bin/lkapp");
    QVERIFY(QDir().mkpath(QFileInfo(program).path()));
    QVERIFY(QFile::copy(QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath(), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    desktop.add("lkapp.desktop", entry("LK App", program + QStringLiteral(" %U")));
    const LinuxAppCatalog catalog = desktop.catalog();
    LinuxProcessInfo info;
    LinuxWorkspace workspace(catalog, info, quiet());
    QSignalSpy launched(&workspace, &Workspace::didLaunchApplication);
    QSignalSpy terminated(&workspace, &Workspace::didTerminateApplication);

    QProcess app;
    // The outer shell runs the same program as a child. The ":" at the end gives the outer one
    // something left to do, so it has to fork and stay as the parent.
    app.start(program, {QStringLiteral("-c"), program + QStringLiteral(" -c 'sleep 30'; :")});
    QVERIFY(app.waitForStarted());
    const auto pid = std::int32_t(app.processId());
    std::optional<std::int32_t> inner;
    QTRY_VERIFY_WITH_TIMEOUT((inner = childOf(info, pid, program)).has_value(), 5000);

    workspace.rescan();
    // rescan() emits before it returns, so no event loop has to run between the call and the
    // count.
    QCOMPARE(launched.count(), 1);
    QCOMPARE(launched.at(0).at(0).toString(), QStringLiteral("lkapp"));
    QCOMPARE(terminated.count(), 0);
    const auto running = workspace.runningApplication(pid);
    QVERIFY(running);
    QCOMPARE(running->bundleLocation, desktop.applications() + QStringLiteral("/lkapp.desktop"));
    QVERIFY(!workspace.runningApplication(*inner));

    workspace.rescan();
    QCOMPARE(launched.count(), 1);
    QCOMPARE(terminated.count(), 0);

    // Ending the inner one first lets the outer finish on its own, as an app closing does.
    QVERIFY(QProcess::execute(QStringLiteral("kill"), {QString::number(*inner)}) == 0);
    // waitForFinished also reaps the process. A zombie would still be listed in /proc when the
    // next scan runs.
    QVERIFY(app.waitForFinished(5000));
    workspace.rescan();
    QCOMPARE(terminated.count(), 1);
    QCOMPARE(launched.count(), 1);
    QVERIFY(!workspace.runningApplication(pid));
    QVERIFY(workspace.runningApplications().isEmpty());
}

void TestLinuxWorkspace::slowTimerScans() {
    Desktop desktop;
    const QString program = addSleeper(desktop);
    const LinuxAppCatalog catalog = desktop.catalog();
    LinuxProcessInfo info;
    LinuxWorkspace::Options options = quiet();
    // Nothing in this test calls rescan(), so both signals must come from the timer. The QTRY
    // checks run the event loop that lets it fire.
    options.scanIntervalMs = 50;
    LinuxWorkspace workspace(catalog, info, options);
    QSignalSpy launched(&workspace, &Workspace::didLaunchApplication);
    QSignalSpy terminated(&workspace, &Workspace::didTerminateApplication);
    QProcess sleeper;
    // Started after the workspace and the spies exist; a process found by the first scan would not
    // be counted.
    sleeper.start(program, {QStringLiteral("30")});
    QVERIFY(sleeper.waitForStarted());
    QTRY_COMPARE(launched.count(), 1);
    QCOMPARE(launched.at(0).at(0).toString(), QStringLiteral("sleeper"));
    sleeper.kill();
    // Reaps the killed child, so that its /proc folder is gone when the next timed scan comes.
    sleeper.waitForFinished();
    QTRY_COMPARE(terminated.count(), 1);
}

void TestLinuxWorkspace::wakeFromLogindOnly() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QSKIP("no session bus: run under dbus-run-session");
    }
    Desktop desktop;
    const LinuxAppCatalog catalog = desktop.catalog();
    LinuxProcessInfo info;
    LinuxWorkspace::Options options = quiet();
    // The session bus takes the place of the system bus, because an ordinary user can claim
    // logind's name there.
    options.sleepBus = bus;
    LinuxWorkspace workspace(catalog, info, options);
    QSignalSpy woke(&workspace, &Workspace::didWake);

    // The argument tells the direction: true before the machine sleeps, false after it has woken.
    auto prepareForSleep = [](bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << start;
        return signal;
    };
    // Someone who is not logind says the machine woke: ignored.
    QDBusConnection impostor =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
    // Path, interface, member and argument equal those of the real signal; the sender, which does
    // not own org.freedesktop.login1, is the one difference.
    QVERIFY(impostor.send(prepareForSleep(false)));
    // That nothing comes can be seen only by waiting. The wait runs the event loop, so a wrongly
    // accepted signal would be counted.
    QTest::qWait(300);
    QCOMPARE(woke.count(), 0);

    QDBusConnection logind =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("logind"));
    // The name gets its owner after the workspace has been built, so the subscription must also
    // work for an owner that appears later.
    QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    QVERIFY(logind.send(prepareForSleep(true)));  // going to sleep is no wake
    // Both messages come from one connection and arrive in the order sent, so a count of 1 means
    // that the first was ignored.
    QVERIFY(logind.send(prepareForSleep(false)));
    QTRY_COMPARE(woke.count(), 1);
    // Leaves time for a second, unwanted signal before the count is checked again.
    QTest::qWait(100);
    QCOMPARE(woke.count(), 1);
    // Qt keeps a named connection open until it is closed by name, even after the local object is
    // gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
    QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
}

// A window taking focus drives the application state on this platform (which never goes
// back to inactive, so only the first activation can be seen).
void TestLinuxWorkspace::becameActiveOncePerActivation() {
    Desktop desktop;
    const LinuxAppCatalog catalog = desktop.catalog();
    LinuxProcessInfo info;
    LinuxWorkspace workspace(catalog, info, quiet());
    QSignalSpy active(&workspace, &Workspace::didBecomeActive);
    // An application that is already active has no change to active left to observe.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        QSKIP("the application is already active");
    }
    QWindow first;
    first.show();
    first.requestActivate();
    QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    QCOMPARE(active.count(), 1);
    // Focus moving between our own windows is no new activation.
    QWindow second;
    second.show();
    second.requestActivate();
    // Waiting for the focus to arrive shows that it really moved; without this the unchanged count
    // would prove nothing.
    QTRY_COMPARE(QGuiApplication::focusWindow(), &second);
    QCOMPARE(active.count(), 1);
}

// Accepted are http and https with a host, and the program's own scheme. Other schemes are
// refused, as is an address without a host or an empty one.
void TestLinuxWorkspace::openUrl_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");

    QTest::newRow("https page") << "https://larkspindle.app/help?topic=scenes" << true;
    QTest::newRow("http page") << "http://example.com/" << true;
    QTest::newRow("our own scheme") << "larkspindle://scene/focus" << true;
    // QUrl lower-cases the scheme when it parses. The expected argument is built through QUrl as
    // well, so both sides read https.
    QTest::newRow("upper-case scheme") << "HTTPS://example.com/" << true;
    QTest::newRow("shell characters stay one argument")
        << "https://example.com/a;touch%20x$(id)" << true;
    QTest::newRow("local file refused") << "file:///etc/passwd" << false;
    QTest::newRow("script refused") << "javascript:alert(1)" << false;
    QTest::newRow("web address without host refused") << "https:" << false;
    QTest::newRow("other scheme refused") << "smb://server/share" << false;
    QTest::newRow("empty refused") << "" << false;
}

void TestLinuxWorkspace::openUrl() {
    QFETCH(QString, url);
    QFETCH(bool, opened);
    QTemporaryDir dir;
    const QString record = dir.path() + QStringLiteral("/opened");
    const QString opener = dir.path() + QStringLiteral("/opener");
    // The script records the number of its arguments, then the arguments, with a bar after each;
    // printf repeats its format for every value. It writes to a .tmp file and renames it, so once
    // the record exists it is complete.
    writeFile(opener, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + record.toUtf8() +
                          ".tmp\"\n"
                          "mv \"" +
                          record.toUtf8() + ".tmp\" \"" + record.toUtf8() + "\"\n");
    QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::ExeOwner));

    Desktop desktop;
    const LinuxAppCatalog catalog = desktop.catalog();
    LinuxProcessInfo info;
    LinuxWorkspace::Options options = quiet();
    options.opener = opener;
    LinuxWorkspace workspace(catalog, info, options);

    QCOMPARE(workspace.openUrl(QUrl(url)), opened);
    if (opened) {
        // The opener runs as a process of its own, so its record appears some time after openUrl
        // has returned.
        QTRY_VERIFY(QFile::exists(record));
        QFile f(record);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // One address must arrive as one argument: "1|", the encoded URL, "|". Had it been split
        // or run through a shell, the count or the text would differ.
        QCOMPARE(f.readAll(), "1|" + QUrl(url).toEncoded() + "|");
    } else {
        // Gives a wrongly started opener time to leave its record before its absence is checked.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(record));
    }
}

// An entry starts as its Exec line's argument vector, field codes dropped; no shell between.
void TestLinuxWorkspace::openApplication() {
    Desktop desktop;
    const QString record = desktop.dir.path() + QStringLiteral("/started");
    const QString program = desktop.dir.path() + QStringLiteral("/panel");
    writeFile(program, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + record.toUtf8() +
                           ".tmp\"\nmv \"" + record.toUtf8() + ".tmp\" \"" + record.toUtf8() +
                           "\"\n");
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    // The quoted part must stay one argument with its characters untouched, and %U must vanish
    // because no files are passed. NoDisplay keeps an entry out of menus but does not stop it from
    // being opened.
    desktop.add(QStringLiteral("sound-panel.desktop"),
                entry(QStringLiteral("Sound"), program + QStringLiteral(" sound \"a;b $(id)\" %U"),
                      "NoDisplay=true\n"));
    // Hidden=true marks an entry as deleted. It names the same recording program, so starting it
    // by mistake would leave a record.
    desktop.add(QStringLiteral("gone.desktop"),
                entry(QStringLiteral("Gone"), program, "Hidden=true\n"));
    desktop.add(QStringLiteral("link.desktop"),
                "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.com/\n");
    const LinuxAppCatalog catalog = desktop.catalog();
    LinuxProcessInfo info;
    LinuxWorkspace workspace(catalog, info, quiet());

    // The three refusals are a deleted entry, an entry of a type that has no program and a file
    // that does not exist. They come first, because the successful start below creates the very
    // record whose absence is checked here.
    QVERIFY(!workspace.openApplication(desktop.applications() + QStringLiteral("/gone.desktop")));
    QVERIFY(!workspace.openApplication(desktop.applications() + QStringLiteral("/link.desktop")));
    QVERIFY(!workspace.openApplication(desktop.applications() + QStringLiteral("/none.desktop")));
    QTest::qWait(50);
    QVERIFY(!QFile::exists(record));
    QVERIFY(
        workspace.openApplication(desktop.applications() + QStringLiteral("/sound-panel.desktop")));
    QTRY_VERIFY(QFile::exists(record));
    QFile f(record);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Two arguments: sound, and a;b $(id) as written. A shell in between would have cut at the
    // semicolon or replaced $(id) with the output of a command.
    QCOMPARE(f.readAll(), QByteArray("2|sound|a;b $(id)|"));
}

void TestLinuxWorkspace::iconsAndLocations() {
    Desktop desktop;
    const QString png = desktop.dir.path() + QStringLiteral("/art/tool.png");
    QVERIFY(QDir().mkpath(QFileInfo(png).path()));
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(png));
    // A theme icon in the data folder's own hicolor theme.
    const QString theme = desktop.share() + QStringLiteral("/icons/hicolor");
    // An icon theme finds its folders through this index, so a picture in a folder not listed here
    // would not be found by name.
    writeFile(theme + QStringLiteral("/index.theme"),
              "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
              "[48x48/apps]\nSize=48\nType=Fixed\n");
    QVERIFY(QDir().mkpath(theme + QStringLiteral("/48x48/apps")));
    // Scaled to 48 pixels to fit the folder's declared fixed size.
    QVERIFY(image.scaled(48, 48).save(theme + QStringLiteral("/48x48/apps/lk-test-app.png")));

    // Icon may be an absolute path, as here, or a bare name to be looked up in the theme, as in
    // the next entry.
    desktop.add("tool.desktop", entry("Tool", "tool", "Icon=" + png.toUtf8() + "\n"));
    desktop.add("themed.desktop", entry("Themed", "themed", "Icon=lk-test-app\n"));
    desktop.add("us.zoom.Zoom.desktop", entry("Zoom", "zoom"));
    const LinuxAppCatalog catalog = desktop.catalog();
    LinuxProcessInfo info;
    LinuxWorkspace workspace(catalog, info, quiet());

    QVERIFY(!workspace.fileIcon(desktop.applications() + QStringLiteral("/tool.desktop")).isNull());
    QVERIFY(
        !workspace.fileIcon(desktop.applications() + QStringLiteral("/themed.desktop")).isNull());
    // A missing file and an unknown symbol both give a null icon, which callers can test for, and
    // no placeholder.
    QVERIFY(workspace.fileIcon(desktop.dir.path() + QStringLiteral("/missing")).isNull());
    QVERIFY(workspace.symbolImage(QStringLiteral("no.such.symbol")).isNull());

    // The way back from the canonical id to the entry: us.zoom.xos has to find
    // us.zoom.Zoom.desktop, although no file bears that id.
    QCOMPARE(
        workspace.applicationLocation(QStringLiteral("us.zoom.xos")),
        std::optional<QString>(desktop.applications() + QStringLiteral("/us.zoom.Zoom.desktop")));
    QCOMPARE(workspace.applicationLocation(QStringLiteral("com.apple.shortcuts")), std::nullopt);
}

// A process that appears between two scans is known by its entry as soon as someone asks for
// it (not adopted in its program's name); the scan's signals come from the event loop, once,
// and a pid is scanned for only once.
void TestLinuxWorkspace::newProcessIsKnownAtOnce() {
    Desktop desktop;
    const QString id = QStringLiteral("lk-napper");  // not the program's own name
    // The program file is still called sleeper. An answer made from the program's name would
    // therefore be "sleeper" and fail the comparison below.
    const QString program = addSleeper(desktop, id);
    const LinuxAppCatalog catalog = desktop.catalog();
    LinuxProcessInfo info;
    LinuxWorkspace workspace(catalog, info, quiet());
    QSignalSpy launched(&workspace, &Workspace::didLaunchApplication);

    QProcess app;
    app.start(program, {QStringLiteral("30")});
    QVERIFY(app.waitForStarted());
    const auto pid = std::int32_t(app.processId());
    // runningApplication answers from the last scan, which was made before this process started.
    QVERIFY(!workspace.runningApplication(pid));

    // True means that a scan was made for this pid. Asking again gives false, so repeated
    // questions about one process do not cost a scan each.
    QVERIFY(workspace.scanIfNew(pid));
    QCOMPARE(workspace.applicationOf(pid), std::optional<QString>(id));
    // The scan has already changed what the workspace knows, but its signal waits for the event
    // loop. A caller in the middle of its own work is thus not re-entered by a handler.
    QCOMPARE(launched.count(), 0);  // never inside the caller
    QVERIFY(!workspace.scanIfNew(pid));

    // QTRY_COMPARE runs the event loop, which delivers the waiting signal.
    QTRY_COMPARE(launched.count(), 1);
    QCOMPARE(launched.at(0).at(0).toString(), id);
    QCOMPARE(workspace.applicationOf(pid), std::optional<QString>(id));
    QVERIFY(!workspace.scanIfNew(pid));
    app.kill();
    app.waitForFinished();
}

// Windows, images and icons need a GUI application object, so this test cannot use the guiless
// main.
QTEST_MAIN(TestLinuxWorkspace)
#include "tst_linuxworkspace.moc"
