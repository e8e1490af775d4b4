// The entries Debian ships (chromium, firefox-esr, vlc, mpv, xterm), a flatpak export and a
// snap export, copied as they are, over a fake /proc of the process trees these apps really
// run: each playing process gets the key of the app the user started, however it was started
// (menu, terminal, launcher script, app scope or none).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "FakeProcRoot.h"
#include "TestFile.h"
#include "platform/linux/desktop/LinuxAppCatalog.h"
#include "platform/linux/desktop/LinuxProcessInfo.h"
#include "platform/linux/desktop/LinuxWorkspace.h"

using namespace lk;

namespace {

// The distribution's files under a private root: the entries and launcher scripts from the
// packages, and stand-ins for the binaries they start (only their place matters).
struct Distribution {
    // The folder is deleted with this object, so a Distribution has to outlive the catalog and
    // workspace that read from it.
    QTemporaryDir dir;
    QString root() const { return dir.path(); }

    // Builds the tree in three steps: copy the packaged files, add the executables they refer to,
    // then add the snap launcher link.
    Distribution() {
        const QString source = QStringLiteral(LK_DEBIAN_FILES);
        // QDir::System makes the iterator also report symlinks whose target doesn't exist.
        // Packaged links may point at files that are not in the source folder, and they would
        // otherwise be skipped.
        QDirIterator it(source, QDir::Files | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            // Cutting off the source prefix keeps the rest of the path: source/usr/bin/chromium
            // lands at root/usr/bin/chromium.
            const QString to = root() + from.mid(source.size());
            QVERIFY(QDir().mkpath(QFileInfo(to).path()));
            const QFileInfo info(from);
            // Links are made again as links, because QFile::copy would follow them and write a
            // regular file. symLinkTarget gives an absolute path, so a target inside the source is
            // turned into a relative one that stays within the new root: a link in usr/bin to
            // usr/lib/x/y becomes ../lib/x/y. Targets elsewhere are kept as they are.
            if (info.isSymLink()) {
                QVERIFY(
                    QFile::link(info.symLinkTarget().startsWith(source)
                                    ? QFileInfo(from).dir().relativeFilePath(info.symLinkTarget())
                                    : info.symLinkTarget(),
                                to));
            } else {
                QVERIFY(QFile::copy(from, to));
            }
        }
        for (const char* binary :
             {"/usr/lib/chromium/chromium", "/usr/lib/chromium/chrome_crashpad_handler",
              "/usr/lib/firefox-esr/firefox-esr", "/usr/bin/vlc", "/usr/bin/mpv", "/usr/bin/xterm",
              "/usr/bin/flatpak", "/usr/bin/snap", "/usr/bin/env", "/usr/bin/bash"}) {
            const QString path = root() + QLatin1String(binary);
            // The literal is split because E is a hex digit: written as one string, the escape
            // would read on past 7f into the E. The file then starts as an ELF binary does, not
            // with the #! of a script.
            writeFile(path,
                      "\x7f"
                      "ELF");
            // The execute bit is added to the permissions the file already has, so it stays
            // readable.
            QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));
        }
        // QFile::link doesn't create folders, so snap/bin has to exist first. The relative target
        // climbs from snap/bin back to the private root and reaches its usr/bin/snap, not the one
        // of the machine running the test.
        QVERIFY(QDir().mkpath(root() + QStringLiteral("/snap/bin")));
        QVERIFY(QFile::link(QStringLiteral("../../usr/bin/snap"),
                            root() + QStringLiteral("/snap/bin/firefox")));
    }

    // The third value holds data folders, to which the catalog adds /applications itself. The
    // flatpak and snap paths in the fourth are complete application folders and are used as given.
    // The C locale keeps names untranslated.
    LinuxAppCatalog catalog() const {
        return LinuxAppCatalog(
            {root() + QStringLiteral("/home"),
             root() + QStringLiteral("/home/.local/share"),
             {root() + QStringLiteral("/usr/share")},
             {root() + QStringLiteral("/var/lib/flatpak/exports/share/applications"),
              root() + QStringLiteral("/var/lib/snapd/desktop/applications")},
             QStringLiteral("C"),
             QStringLiteral("larkspindle")});
    }
};

// A cgroup line that names only the login session. Processes with it carry no app name in their
// cgroup, so their key has to come from the executable or its parents.
const QString kSession = QStringLiteral("0::/user.slice/user-1000.slice/session-2.scope\n");

QString unit(const char* name) {
    return FakeProcRoot::userUnit(QString::fromLatin1(name));
}

}  // namespace

class TestDebianEntries : public QObject {
    Q_OBJECT
private slots:
    // Each pid refers to an entry of the process table in playingProcessKey, so the two lists have
    // to be changed together. The key is the canonical id, or the program's name where no entry
    // fits.
    void playingProcessKey_data() {
        QTest::addColumn<int>("pid");
        QTest::addColumn<QString>("key");
        const QString chromium = QStringLiteral("org.chromium.Chromium");
        const QString firefox = QStringLiteral("org.mozilla.firefox");
        const QString vlc = QStringLiteral("org.videolan.VLC");
        const QString mpv = QStringLiteral("io.mpv.Mpv");
        const QString spotify = QStringLiteral("com.spotify.client");
        QTest::newRow("chromium by its wrapper, from a terminal") << 1001 << chromium;
        QTest::newRow("chromium's audio service process") << 1004 << chromium;
        // The renderer's parent is the zygote 1002, not the browser process 1001, so the app is
        // two steps up the tree.
        QTest::newRow("chromium's renderer under its zygote") << 1003 << chromium;
        QTest::newRow("chromium's crash handler") << 1005 << chromium;
        QTest::newRow("firefox-esr from the XFCE menu") << 2001 << firefox;
        QTest::newRow("its content process") << 2002 << firefox;
        QTest::newRow("firefox script typed in a terminal") << 2101 << firefox;
        QTest::newRow("vlc from GNOME, in its app scope") << 3000 << vlc;
        QTest::newRow("cvlc wrapper from a terminal") << 3100 << vlc;
        QTest::newRow("mpv typed into xterm, in xterm's scope") << 4002 << mpv;
        QTest::newRow("mpv from its entry, outside any scope") << 4100 << mpv;
        // Process 4003 shares xterm's scope and descends from xterm through bash. Taking the
        // scope's app or the nearest known ancestor would wrongly give the terminal's key.
        QTest::newRow("a tool typed into xterm is its own program, not the terminal")
            << 4003 << "paplay";
        QTest::newRow("snap firefox, same id as the package") << 5000 << firefox;
        QTest::newRow("its content process in the snap's scope") << 5001 << firefox;
        // The sound comes from 6002, below two bwrap processes. Its sandbox info names
        // com.spotify.Client, which the canonical table turns into com.spotify.client.
        QTest::newRow("flatpak spotify in its sandbox") << 6002 << spotify;
    }

    // Each row builds the whole file tree and process table again and asks for one pid. Locals are
    // destroyed in reverse order, so both folders outlive the catalog, process info and workspace
    // that use them.
    void playingProcessKey() {
        QFETCH(int, pid);
        QFETCH(QString, key);

        Distribution debian;
        FakeProcRoot proc;
        const QString spotifyInfo = QStringLiteral("[Application]\nname=com.spotify.Client\n");
        // This scope belongs to a terminal tab and says nothing about chromium, although all the
        // chromium processes below run in it.
        const QString vte = FakeProcRoot::userUnit(
            QStringLiteral("app-org.gnome.Terminal.slice/vte-spawn-4c1d.scope"));
        // The doubled backslash puts a literal \x2d in the unit name, which is how systemd escapes
        // a dash inside a part. The app part therefore reads debian-xterm, between the launcher
        // gnome and the number 4000.
        const QString xterm = unit("app-gnome-debian\\x2dxterm-4000.scope");
        const QString flatpak = unit("app-flatpak-com.spotify.Client-6000.scope");
        const QString snap = unit("snap.firefox.firefox-2f1b9c.scope");
        // The first two numbers are the pid and its parent. Following them from 1004 gives 1001
        // and then 1000, the shell in the terminal tab. Parents have to be listed with their own
        // pid for such a chain to be complete.
        for (const FakeProcess& p : {
                 // GNOME Terminal's tab: /usr/bin/chromium exec'd /usr/lib/chromium/chromium.
                 FakeProcess{1000, 1, "/usr/bin/bash", vte, {}},
                 FakeProcess{1001, 1000, "/usr/lib/chromium/chromium", vte, {}},
                 FakeProcess{1002,
                             1001,
                             "/usr/lib/chromium/chromium",
                             vte,
                             {},
                             "chromium",
                             {"/usr/lib/chromium/chromium", "--type=zygote"}},
                 FakeProcess{1003,
                             1002,
                             "/usr/lib/chromium/chromium",
                             vte,
                             {},
                             "chromium",
                             {"/usr/lib/chromium/chromium", "--type=renderer"}},
                 FakeProcess{1004,
                             1001,
                             "/usr/lib/chromium/chromium",
                             vte,
                             {},
                             "chromium",
                             {"/usr/lib/chromium/chromium", "--type=utility",
                              "--utility-sub-type=audio.mojom.AudioService"}},
                 FakeProcess{1005, 1001, "/usr/lib/chromium/chrome_crashpad_handler", vte, {}},
                 // XFCE runs no app scopes.
                 FakeProcess{2000, 1, "/usr/bin/xfce4-panel", kSession, {}},
                 FakeProcess{2001, 2000, "/usr/lib/firefox-esr/firefox-esr", kSession, {}},
                 FakeProcess{2002,
                             2001,
                             "/usr/lib/firefox-esr/firefox-esr",
                             kSession,
                             {},
                             "Isolated Web Co",
                             {"/usr/lib/firefox-esr/firefox-esr", "-contentproc"}},
                 FakeProcess{2100, 1, "/usr/bin/bash", kSession, {}},
                 FakeProcess{2101, 2100, "/usr/lib/firefox-esr/firefox-esr", kSession, {}},
                 FakeProcess{3000, 1, "/usr/bin/vlc", unit("app-gnome-vlc-3000.scope"), {}},
                 FakeProcess{3100, 2100, "/usr/bin/vlc", kSession, {}},
                 FakeProcess{4000, 1, "/usr/bin/xterm", xterm, {}},
                 FakeProcess{4001, 4000, "/usr/bin/bash", xterm, {}},
                 FakeProcess{4002, 4001, "/usr/bin/mpv", xterm, {}},
                 FakeProcess{4003, 4001, "/usr/bin/paplay", xterm, {}},
                 FakeProcess{4100, 2000, "/usr/bin/mpv", kSession, {}},
                 FakeProcess{5000, 1, "/snap/firefox/4173/usr/lib/firefox/firefox", snap, {}},
                 FakeProcess{5001, 5000, "/snap/firefox/4173/usr/lib/firefox/firefox", snap, {}},
                 FakeProcess{6000, 1, "/usr/bin/bwrap", flatpak, {}},
                 FakeProcess{6001, 6000, "/usr/bin/bwrap", flatpak, {}},
                 FakeProcess{6002, 6001, "/app/extra/share/spotify/spotify", flatpak, spotifyInfo},
             }) {
            proc.add(p);
        }

        const LinuxAppCatalog catalog = debian.catalog();
        LinuxProcessInfo info(proc.path());
        LinuxWorkspace::Options options;
        options.scanIntervalMs = 0;
        // No connection is registered under this name, so Qt hands back a disconnected one and the
        // test neither needs nor touches a real bus.
        options.sleepBus = QDBusConnection(QStringLiteral("none"));
        // The process table names paths such as /usr/bin/vlc without the temporary folder. This
        // root says where those files really are.
        options.fileRoot = debian.root();
        // A fixed search path keeps the result independent of the PATH of whoever runs the test.
        // Like the process paths, it is written without the private root.
        options.searchPath = {QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
        LinuxWorkspace workspace(catalog, info, options);

        // What the audio layer asks for a stream's process.
        QCOMPARE(workspace.applicationOf(pid).value_or(QString()), key);
    }
};

QTEST_GUILESS_MAIN(TestDebianEntries)
#include "tst_debianentries.moc"
