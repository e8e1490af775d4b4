// Process facts from /proc: real child processes for names, paths and parentage, a fake proc
// root for app scopes and flatpak sandboxes.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <array>

#include "FakeProcRoot.h"
#include "platform/linux/desktop/AppScope.h"
#include "platform/linux/desktop/BundleFolder.h"
#include "platform/linux/desktop/LinuxProcessInfo.h"

using namespace lk;

namespace {

const QString kUserSlice = QStringLiteral("0::/user.slice/user-1000.slice/user@1000.service/");

}  // namespace

// The slots share no objects: a slot that needs a LinuxProcessInfo builds its own, either plain,
// to read the machine's /proc, or over a FakeProcRoot path, where the pids are invented and cannot
// collide with real ones. unitNames and bundleFolders need neither, as they test pure functions on
// text. A slot ending in _data fills the table that QtTest then runs the slot of the same name
// over, one run per row.
class TestLinuxProcessInfo : public QObject {
    Q_OBJECT
private slots:
    void realChildNameAndPath();
    void longNameIsWhole();
    void deadProcessHasNothing();
    void identityAcrossExec();
    void unitNames_data();
    void unitNames();
    void responsible_data();
    void responsible();
    void flatpakSandbox();
    void bundleFolders_data();
    void bundleFolders();
    void helperAnswersToItsAppOnDisk();
};

void TestLinuxProcessInfo::realChildNameAndPath() {
    QProcess child;
    // The 30 seconds only have to outlast the checks. A failing check returns early, and the
    // QProcess destructor then kills the child.
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(child.waitForStarted());
    const auto pid = std::int32_t(child.processId());
    LinuxProcessInfo info;

    std::array<char, 256> name{};
    // The result is the length without the terminator: 5 for "sleep".
    QCOMPARE(info.procName(pid, name.data(), name.size()), 5);
    QCOMPARE(QByteArray(name.data()), QByteArray("sleep"));

    std::array<char, 4096> path{};
    // The length has to be known positive before it is used below to build the string from the
    // buffer.
    const int n = info.procPidPath(pid, path.data(), path.size());
    QVERIFY(n > 0);
    // The kernel's exe link names the resolved file, while the search path may lead through
    // symbolic links (/bin to /usr/bin on many systems), so the expected path is made canonical
    // first.
    QCOMPARE(
        QString::fromUtf8(path.data(), n),
        QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sleep"))).canonicalFilePath());

    // A buffer too small still holds a terminated prefix.
    std::array<char, 4> tiny{};
    // The result counts what was stored, not the full length: four bytes hold "sle" and the
    // terminator, so a five-letter name gives 3.
    QCOMPARE(info.procName(pid, tiny.data(), tiny.size()), 3);
    QCOMPARE(QByteArray(tiny.data()), QByteArray("sle"));

    QCOMPARE(info.parentPid(pid), std::optional<std::int32_t>(info.getpid()));
    QCOMPARE(info.getpid(), std::int32_t(QCoreApplication::applicationPid()));
    child.kill();
    child.waitForFinished();
}

// The kernel keeps 15 bytes of a name; the groups of system sounds need the whole one.
void TestLinuxProcessInfo::longNameIsWhole() {
    QTemporaryDir dir;
    // At 17 bytes this name is two longer than the kernel's limit, which would leave
    // "speech-dispatch". A real copy under that name is run, so the missing letters have to come
    // from somewhere other than the kernel's short name.
    const QString program = dir.filePath(QStringLiteral("speech-dispatcher"));
    QVERIFY(QFile::copy(QFileInfo(QStringLiteral("/bin/sleep")).canonicalFilePath(), program));
    QProcess child;
    child.start(program, {QStringLiteral("30")});
    QVERIFY(child.waitForStarted());
    LinuxProcessInfo info;
    std::array<char, 256> name{};
    QCOMPARE(info.procName(std::int32_t(child.processId()), name.data(), name.size()), 17);
    QCOMPARE(QByteArray(name.data()), QByteArray("speech-dispatcher"));
    child.kill();
    child.waitForFinished();
}

void TestLinuxProcessInfo::deadProcessHasNothing() {
    QProcess child;
    child.start(QStringLiteral("true"), {});
    QVERIFY(child.waitForFinished());
    const auto pid = std::int32_t(child.processId());
    LinuxProcessInfo info;
    std::array<char, 64> buf{};
    // Zero or less stands for "no answer", so callers test the sign before they use the buffer.
    QVERIFY(info.procName(pid, buf.data(), buf.size()) <= 0);
    QVERIFY(info.procPidPath(pid, buf.data(), buf.size()) <= 0);
    // Process ids start at 1, so a result below 1 cannot be taken for a process.
    QVERIFY(info.responsiblePid(pid) < 1);
    QVERIFY(info.responsiblePid(0) < 1);
}

// What the workspace's scan keeps a process by, on the real kernel: listed with its pid, the same
// start time before and after it runs another program, whose exe link then reads otherwise;
// kernel threads told apart; nothing once it has ended.
void TestLinuxProcessInfo::identityAcrossExec() {
    LinuxProcessInfo info;
    QProcess child;
    // The shell blocks in read until a line arrives on its input, which holds it in its first
    // program while the checks below run. The later exec replaces the program without a fork, so
    // pid and parent stay as they are.
    child.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("read x; exec sleep 30")});
    QVERIFY(child.waitForStarted());
    const auto pid = std::int32_t(child.processId());
    const auto listed = info.list();
    QVERIFY(std::any_of(listed.begin(), listed.end(),
                        [&](const auto& entry) { return entry.pid == pid && entry.inode != 0; }));
    const auto before = info.stat(pid);
    const auto own = info.stat(info.getpid());
    QVERIFY(before && own);
    QCOMPARE(before->parent, info.getpid());
    // The kernel counts start times in clock ticks, so a child may share its parent's value when
    // both start within one tick; hence >= and not >.
    QVERIFY(before->startTime >= own->startTime && own->startTime > 0);
    QVERIFY(!before->kernelThread);
    const auto shell = info.executableLink(pid);
    QVERIFY(shell);
    QVERIFY(info.executableLinkIs(pid, shell));
    // With no earlier link to compare against, the answer is no, even for a process whose link can
    // be read.
    QVERIFY(!info.executableLinkIs(pid, std::nullopt));

    // The newline ends the read and lets the shell run exec. That happens in the other process at
    // its own pace, so the next two checks poll.
    child.write("\n");
    QTRY_VERIFY(!info.executableLinkIs(pid, shell));
    QTRY_COMPARE(
        info.executablePath(pid).value_or(QString()),
        QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sleep"))).canonicalFilePath());
    const auto after = info.stat(pid);
    QVERIFY(after);
    // The pid together with the start time names a process across exec; the exe link tells which
    // program it runs at the moment.
    QCOMPARE(after->startTime, before->startTime);

    child.kill();
    // Waiting also reaps the child. After kill() alone it could stay a zombie, which still has its
    // folder in /proc, and the two checks below would fail.
    QVERIFY(child.waitForFinished());
    QVERIFY(!info.stat(pid));
    const auto left = info.list();
    QVERIFY(std::none_of(left.begin(), left.end(),
                         [&](const auto& entry) { return entry.pid == pid; }));

    // The kernel's thread starter, where this pid namespace shows it.
    std::array<char, 64> name{};
    // In a container pid 2 may be missing or an ordinary process, so the name is checked before
    // stat(2) is dereferenced.
    if (info.procName(2, name.data(), name.size()) > 0 && QByteArray(name.data()) == "kthreadd") {
        QVERIFY(info.stat(2)->kernelThread);
        // A kernel thread runs no file, so there is no link to report.
        QVERIFY(!info.executableLink(2));
    }
}

void TestLinuxProcessInfo::unitNames_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("appId");  // empty: no application unit
    QTest::addColumn<QString>("launcher");

    QTest::newRow("gnome scope") << "app-gnome-firefox-4242.scope"
                                 << "firefox"
                                 << "gnome";
    QTest::newRow("reverse-dns id") << "app-gnome-org.gnome.Terminal-77.scope"
                                    << "org.gnome.Terminal"
                                    << "gnome";
    // The C++ literal holds the text \x2d, systemd's escape for a dash. Unescaping must come after
    // the split at dashes, or "google" would be taken for part of another field.
    QTest::newRow("escaped dash in id") << "app-gnome-google\\x2dchrome-9.scope"
                                        << "google-chrome"
                                        << "gnome";
    QTest::newRow("flatpak scope") << "app-flatpak-us.zoom.Zoom-31337.scope"
                                   << "us.zoom.Zoom"
                                   << "flatpak";
    // With two parts after app-, the last is the random one and the first is the id, so the
    // launcher stays unset.
    QTest::newRow("no launcher") << "app-firefox-1a2b.scope"
                                 << "firefox"
                                 << "";
    QTest::newRow("service with instance") << "app-org.kde.dolphin@a1b2c3.service"
                                           << "org.kde.dolphin"
                                           << "";
    // Snap units have their own form: snap name and app name are joined with an underscore, and
    // the part after the dash is dropped.
    QTest::newRow("snap") << "snap.spotify.spotify-2a5c9e.scope"
                          << "spotify_spotify"
                          << "snap";
    QTest::newRow("session scope is no app") << "session-2.scope"
                                             << ""
                                             << "";
    QTest::newRow("terminal tab scope is no app") << "vte-spawn-0f1e.scope"
                                                  << ""
                                                  << "";
    QTest::newRow("user manager is no app") << "user@1000.service"
                                            << ""
                                            << "";
    // One part after app- is not enough: "firefox" might be the id or the random part, so the unit
    // is refused.
    QTest::newRow("scope without random part") << "app-firefox.scope"
                                               << ""
                                               << "";
}

void TestLinuxProcessInfo::unitNames() {
    QFETCH(QString, unit);
    QFETCH(QString, appId);
    QFETCH(QString, launcher);
    const auto scope = AppScope::fromUnitName(unit);
    // Rows without an id expect no scope at all, so the function must return before scope is
    // dereferenced.
    if (appId.isEmpty()) {
        QVERIFY(!scope);
        return;
    }
    QVERIFY(scope);
    QCOMPARE(scope->appId, appId);
    QCOMPARE(scope->launcher.value_or(QString()), launcher);
}

// The pids refer to the process table in responsible(). A shared app unit decides first; without
// one, a common app folder does.
void TestLinuxProcessInfo::responsible_data() {
    QTest::addColumn<int>("pid");
    QTest::addColumn<int>("responsible");

    QTest::newRow("renderer answers to its browser's scope leader") << 102 << 100;
    QTest::newRow("grandchild in the scope too") << 103 << 100;
    QTest::newRow("scope leader is itself") << 100 << 100;
    // Pids 100 and 110 run the same file from the same folder. Their scopes alone keep the two
    // instances apart, so 111 must stop at 110.
    QTest::newRow("another instance's scope stays apart") << 111 << 110;
    // The cgroup of 200 and 201 names no app unit, but /opt/app/app and /opt/app/helper/renderer
    // both reduce to the folder /opt/app.
    QTest::newRow("electron helper answers to its app by folder") << 201 << 200;
    // Parent and child both lie in /usr/bin, which is nobody's own folder. If it counted as one,
    // mpv would be handed to the terminal that started it.
    QTest::newRow("tool in /usr/bin is itself") << 301 << 301;
    QTest::newRow("helper folder differs from parent's") << 401 << 401;
    QTest::newRow("flatpak process answers to the sandbox leader") << 502 << 500;
    // In this file the cpu line and the 0:: line both hold just "/"; the unit must be taken from
    // the name=systemd line.
    QTest::newRow("v1 name=systemd hierarchy") << 601 << 600;
}

void TestLinuxProcessInfo::responsible() {
    QFETCH(int, pid);
    QFETCH(int, responsible);
    FakeProcRoot root;
    const QString firefox = kUserSlice + QStringLiteral("app.slice/app-gnome-firefox-100.scope\n");
    const QString flatpak =
        kUserSlice + QStringLiteral("app.slice/app-flatpak-us.zoom.Zoom-500.scope\n");
    // The shell is the parent of most process groups below. Its unit does not start with app-, so
    // it does not become the responsible process of what it launches.
    const QString shell = kUserSlice + QStringLiteral("session.slice/org.gnome.Shell@x11.service");
    const QString v1 = QStringLiteral(
        "12:cpu,cpuacct:/\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/"
        "app-kde-vlc-600.scope\n0::/\n");
    // Each row is pid, parent, executable, cgroup text and flatpak info. Pid 103 runs /usr/bin/sh,
    // outside the browser's folder, and still belongs to 100 through the scope. Pid 502 has a path
    // that exists inside its sandbox and reaches 500 through 501.
    const std::array processes = {
        FakeProcess{50, 1, "/usr/bin/gnome-shell", shell, {}},
        FakeProcess{100, 50, "/usr/lib/firefox/firefox", firefox, {}},
        FakeProcess{102, 100, "/usr/lib/firefox/firefox", firefox, {}},
        FakeProcess{103, 102, "/usr/bin/sh", firefox, {}},
        FakeProcess{110,
                    50,
                    "/usr/lib/firefox/firefox",
                    kUserSlice + QStringLiteral("app.slice/app-gnome-firefox-110.scope"),
                    {}},
        FakeProcess{111,
                    110,
                    "/usr/lib/firefox/firefox",
                    kUserSlice + QStringLiteral("app.slice/app-gnome-firefox-110.scope"),
                    {}},
        FakeProcess{200, 50, "/opt/app/app", QStringLiteral("0::/user.slice"), {}},
        FakeProcess{201, 200, "/opt/app/helper/renderer", QStringLiteral("0::/user.slice"), {}},
        FakeProcess{300, 50, "/usr/bin/xterm", QStringLiteral("0::/user.slice"), {}},
        FakeProcess{301, 300, "/usr/bin/mpv", QStringLiteral("0::/user.slice"), {}},
        FakeProcess{400, 50, "/opt/app/app", QStringLiteral("0::/user.slice"), {}},
        FakeProcess{401, 400, "/opt/other/tool", QStringLiteral("0::/user.slice"), {}},
        FakeProcess{500, 50, "/usr/bin/bwrap", flatpak, {}},
        FakeProcess{501, 500, "/usr/bin/bwrap", flatpak, {}},
        FakeProcess{502, 501, "/app/lib/zoom/zoom", flatpak, {}},
        FakeProcess{600, 50, "/usr/bin/vlc", v1, {}},
        FakeProcess{601, 600, "/usr/bin/vlc", v1, {}},
    };
    for (const auto& p : processes) {
        root.add(p);
    }
    LinuxProcessInfo info(root.path());
    QCOMPARE(info.responsiblePid(pid), responsible);
}

void TestLinuxProcessInfo::flatpakSandbox() {
    FakeProcRoot root;
    // Two sections have a name key. The id must come from [Application]; a reader that ignores
    // sections could return "other".
    root.add({700, 1, "/app/bin/spotify", QStringLiteral("0::/"),
              QStringLiteral("[Application]\nname=com.spotify.Client\n"
                             "runtime=runtime/org.freedesktop.Platform/x86_64/23.08\n"
                             "\n[Instance]\nname=other\n")});
    root.add({701, 1, "/usr/bin/true", QStringLiteral("0::/"), {}});
    root.add({702, 1, "/usr/bin/true", QStringLiteral("0::/"),
              QStringLiteral("[Instance]\nname=not.the.app\n")});
    // A pipe where the sandbox info belongs is skipped, not waited on.
    root.add({703, 1, "/usr/bin/true", QStringLiteral("0::/"), {}});
    // Opening a pipe for reading blocks until a writer comes, and none does here, so a plain open
    // would hang the test. The process has to be added first, because mkfifo does not create
    // parent folders.
    QVERIFY(::mkfifo(QFile::encodeName(root.path() + "/703/root/.flatpak-info").constData(),
                     0600) == 0);
    LinuxProcessInfo info(root.path());
    QCOMPARE(info.flatpakId(703), std::nullopt);
    QCOMPARE(info.flatpakId(700), std::optional<QString>(QStringLiteral("com.spotify.Client")));
    QCOMPARE(info.flatpakId(701), std::nullopt);
    QCOMPARE(info.flatpakId(702), std::nullopt);
}

// The folder is the outermost one that belongs to a single app, so a main program and its nested
// helpers reduce to the same text. Places shared by many programs give none.
void TestLinuxProcessInfo::bundleFolders_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");  // empty: none

    QTest::newRow("/opt app") << "/opt/zoom/ZoomWebviewHost"
                              << "/opt/zoom";
    QTest::newRow("/opt nested helper") << "/opt/app/helper/renderer"
                                        << "/opt/app";
    QTest::newRow("folder under /usr/lib") << "/usr/lib/firefox/firefox"
                                           << "/usr/lib/firefox";
    QTest::newRow("deb app under /usr/share") << "/usr/share/spotify/spotify"
                                              << "/usr/share/spotify";
    // The architecture folder is shared like /usr/lib itself, so the app's folder lies one level
    // deeper. The next row, a file directly in it, therefore has none.
    QTest::newRow("multiarch folder is shared")
        << "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess"
        << "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1";
    QTest::newRow("file in multiarch folder") << "/usr/lib/x86_64-linux-gnu/libfoo.so"
                                              << "";
    // The result stops at the app id, leaving out architecture, branch and commit, so processes of
    // two deployed versions still share a folder. The snap row drops its revision 72 in the same
    // way.
    QTest::newRow("flatpak deployment")
        << "/var/lib/flatpak/app/us.zoom.Zoom/x86_64/stable/abc/files/bin/zoom"
        << "/var/lib/flatpak/app/us.zoom.Zoom";
    QTest::newRow("user flatpak deployment")
        << "/home/u/.local/share/flatpak/app/com.spotify.Client/current/active/files/x"
        << "/home/u/.local/share/flatpak/app/com.spotify.Client";
    QTest::newRow("snap") << "/snap/spotify/72/usr/share/spotify/spotify"
                          << "/snap/spotify";
    QTest::newRow("appimage mount") << "/tmp/.mount_ObsidiXyZ/obsidian"
                                    << "/tmp/.mount_ObsidiXyZ";
    QTest::newRow("/usr/bin is shared") << "/usr/bin/mpv"
                                        << "";
    QTest::newRow("/usr/local/bin is shared") << "/usr/local/bin/tool"
                                              << "";
    QTest::newRow("file directly in /usr/lib") << "/usr/lib/libc.so.6"
                                               << "";
    QTest::newRow("file directly in /opt") << "/opt/tool"
                                           << "";
    QTest::newRow("relative path") << "opt/app/app"
                                   << "";
    // Taken as plain text, the first folder below /opt would be "..", although the path really
    // leads to /usr/bin.
    QTest::newRow("dot-dot tricks") << "/opt/../usr/bin/x"
                                    << "";
}

void TestLinuxProcessInfo::bundleFolders() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(BundleFolder::of(path).value_or(QString()), folder);
    // "/usr/bin/" is no prefix of "/usr/bin/sh" for any app: no folder, ever.
    QVERIFY(!BundleFolder::of(QStringLiteral("/usr/bin/") + QFileInfo(path).fileName()));
}

// Real processes started from an app folder of their own: the child's responsible process is
// the outermost one of the same folder.
void TestLinuxProcessInfo::helperAnswersToItsAppOnDisk() {
    // The files go under /opt because its first-level folders count as app folders. The test's own
    // pid in the name keeps parallel runs apart.
    const QString folder =
        QStringLiteral("/opt/lk-test-%1").arg(QCoreApplication::applicationPid());
    if (!QDir().mkpath(folder + QStringLiteral("/helpers"))) {
        QSKIP("/opt is not writable here");
    }
    // The guard runs on every way out, failed checks and skips included. It is declared before the
    // QProcess, so the process object is destroyed, and its program killed, before the files go.
    auto cleanup = qScopeGuard([&] { QDir(folder).removeRecursively(); });
    const QString sh = folder + QStringLiteral("/app");
    const QString sleeper = folder + QStringLiteral("/helpers/helper");
    QVERIFY(QFile::copy(QStringLiteral("/bin/sh"), sh));
    QVERIFY(QFile::copy(QFileInfo(QStringLiteral("/bin/sleep")).canonicalFilePath(), sleeper));
    QFile::setPermissions(sh,
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(sleeper,
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);

    QProcess app;
    // The shell forks the helper and waits, as an app waits for its helpers.
    app.start(sh, {QStringLiteral("-c"), sleeper + QStringLiteral(" 30; :")});
    QVERIFY(app.waitForStarted());
    const auto appPid = std::int32_t(app.processId());
    LinuxProcessInfo info;

    std::int32_t helperPid = 0;
    // Polling covers the time the shell needs to fork and exec. Right after the fork the child
    // still shows the shell's path, so the match on the sleeper's path also waits for the exec.
    // Names in /proc that are no numbers convert to 0 and are passed over.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                const int pid = name.toInt();
                if (pid > 0 && info.parentPid(pid) == appPid &&
                    info.executablePath(pid) == sleeper) {
                    helperPid = pid;
                    return true;
                }
            }
            return false;
        }(),
        5000);
    // Children inherit the cgroup of the test. Inside an app scope that scope's leader would be
    // the answer for both processes, whatever their folder.
    if (info.appScope(appPid)) {
        app.kill();
        app.waitForFinished();
        QSKIP("the test runs inside an app scope, which decides before the folder");
    }
    QCOMPARE(info.responsiblePid(helperPid), appPid);
    // The app's own parent is the test program, which lies outside this folder, so the climb ends
    // at the app.
    QCOMPARE(info.responsiblePid(appPid), appPid);
    app.kill();
    app.waitForFinished();
}

QTEST_GUILESS_MAIN(TestLinuxProcessInfo)
#include "tst_linuxprocessinfo.moc"
