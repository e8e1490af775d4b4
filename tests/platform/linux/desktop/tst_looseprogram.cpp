// Programs without a desktop entry: which processes are the user's programs (own rows) and
// which the system's, by real process names and places; how they are named and keyed, the
// same at every launch; and the workspace taking one in when it plays.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <future>

#include "FakeProcRoot.h"
#include "TestFile.h"
#include "platform/linux/desktop/LinuxAppCatalog.h"
#include "platform/linux/desktop/LinuxProcessInfo.h"
#include "platform/linux/desktop/LinuxWorkspace.h"
#include "platform/linux/desktop/LooseProgram.h"
#include "store/SystemSoundName.h"

using namespace lk;

namespace {

bool systemSound(const QString& name) {
    return SystemSoundName::name(std::nullopt, name) != SystemSoundName::groups().last().name;
}

// An executable file at `path` below `dir`.
QString program(const QTemporaryDir& dir, const QString& path) {
    const QString full = dir.path() + path;
    writeFile(full,
              "\x7f"
              "ELF");
    QFile::setPermissions(full, QFile::permissions(full) | QFile::ExeOwner);
    return full;
}

const QString kUser = QStringLiteral("/user.slice/user-1000.slice/session-2.scope");

}  // namespace

class TestLooseProgram : public QObject {
    Q_OBJECT
private slots:
    void applicationOrSystem_data() {
        QTest::addColumn<QString>("executable");  // below the test folder
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cgroup");
        QTest::addColumn<QString>("appImage");  // below the test folder, or empty
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("id");  // empty: the system's
        QTest::addColumn<QString>("shown");
        auto row = [](const char* tag, const char* exe, const char* name, const QString& cgroup,
                      const char* appImage, const char* script, const char* id, const char* shown) {
            QTest::newRow(tag) << exe << name << cgroup << appImage << script << id << shown;
        };
        row("player typed into a terminal", "/usr/bin/paplay", "paplay", kUser, "", "", "paplay",
            "paplay");
        row("AppImage in Downloads", "/tmp/.mount_ObsidiAb12Cd/obsidian", "obsidian", kUser,
            "/home/u/Downloads/Obsidian-1.4.16.AppImage", "", "Obsidian", "Obsidian");
        row("AppImage with version and architecture", "/tmp/.mount_FreeTuX1/freetube", "freetube",
            kUser, "/home/u/Downloads/FreeTube_0.19.1_amd64.AppImage", "", "FreeTube", "FreeTube");
        row("AppImage of an app the table knows", "/tmp/.mount_vlcQ1w2/usr/bin/vlc", "vlc", kUser,
            "/home/u/Apps/VLC-3.0.20-x86_64.AppImage", "", "org.videolan.VLC", "VLC");
        row("program of a known app without its entry", "/home/u/firefox/firefox", "firefox", kUser,
            "", "", "org.mozilla.firefox", "firefox");
        row("script run by an interpreter", "/usr/bin/python3.11", "python3", kUser, "",
            "/home/u/games/snake.py", "snake", "snake");
        row("sound server", "/usr/bin/pipewire", "pipewire", kUser, "", "", "", "");
        row("session manager's audio", "/usr/bin/wireplumber", "wireplumber", kUser, "", "", "",
            "");
        row("helper from libexec", "/usr/libexec/gsd-media-keys", "gsd-media-keys", kUser, "", "",
            "", "");
        row("system service", "/usr/sbin/speechd-up", "speechd-up",
            QStringLiteral("/system.slice/speechd-up.service"), "", "", "", "");
        row("notification daemon", "/usr/bin/dunst", "dunst", kUser, "", "", "", "");
        row("speech", "/usr/bin/speech-dispatcher", "speech-dispatcher", kUser, "", "", "", "");
        row("desktop shell", "/usr/bin/gnome-shell", "gnome-shell", kUser, "", "", "", "");
        row("event sound player", "/usr/bin/canberra-gtk-play", "canberra-gtk-pl", kUser, "", "",
            "", "");
        row("docker is no dock", "/usr/bin/docker", "docker", kUser, "", "", "docker", "docker");
    }
    void applicationOrSystem() {
        QFETCH(QString, executable);
        QFETCH(QString, name);
        QFETCH(QString, cgroup);
        QFETCH(QString, appImage);
        QFETCH(QString, script);
        QFETCH(QString, id);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        LooseProgram::Facts facts{program(dir, executable), name, cgroup, {}, {}};
        if (!appImage.isEmpty()) {
            facts.appImage = program(dir, appImage);
        }
        if (!script.isEmpty()) {
            writeFile(dir.path() + script, "print('hi')\n");
            facts.scriptArgument = dir.path() + script;
        }
        const auto found = LooseProgram::of(facts, systemSound);
        QCOMPARE(found ? found->id : QString(), id);
        if (found) {
            QCOMPARE(found->name, shown);
            // Named again from where it was started, as the installed list does.
            QCOMPARE(LooseProgram::at(found->location), found);
        }
    }

    void sameKeyAtEveryLaunch() {
        QTemporaryDir dir;
        const QString image = program(dir, "/Downloads/Tone_Player-1.2.0-x86_64.AppImage");
        // Each launch mounts the image at a new random place.
        const auto first = LooseProgram::of(
            {program(dir, "/tmp/.mount_Tone_Pa1b2c3/AppRun"), "AppRun", kUser, image, {}}, {});
        const auto second = LooseProgram::of(
            {program(dir, "/tmp/.mount_Tone_Pz9y8x7/AppRun"), "AppRun", kUser, image, {}}, {});
        QVERIFY(first && second);
        QCOMPARE(first->id, QStringLiteral("Tone_Player"));
        QCOMPARE(second, first);
        QCOMPARE(LooseProgram::at(dir.path() + "/Downloads/notes.txt"), std::nullopt);
    }

    // A process playing from a program with no entry becomes a running app once asked about,
    // with one launch signal; the catalog names its location the same; it ends with the process.
    void workspaceTakesInAPlayingProgram() {
        QTemporaryDir dir;
        const QString image = program(dir, "/Downloads/Tone_Player-1.2.0-x86_64.AppImage");
        // Mounted where the AppImage runtime mounts it, so its processes share the folder.
        QTemporaryDir mount(QStringLiteral("/tmp/.mount_Tone_PXXXXXX"));
        const QString inside = program(mount, "/usr/bin/tone-player");
        const QString daemon = program(dir, "/usr/bin/dunst");
        FakeProcRoot proc;
        const QString session = QStringLiteral("0::") + kUser + u'\n';
        proc.add(FakeProcess{700,
                             1,
                             inside,
                             session,
                             {},
                             "tone-player",
                             {inside},
                             {"HOME=/home/u", "APPIMAGE=" + image}});
        proc.add(FakeProcess{701,
                             700,
                             inside,
                             session,
                             {},
                             "tone-player",
                             {inside, "--helper"},
                             {"APPIMAGE=" + image}});
        proc.add(FakeProcess{800, 1, daemon, session, {}, "dunst"});
        // A second launch of the same image while the first still plays.
        proc.add(FakeProcess{
            702, 1, inside, session, {}, "tone-player", {inside}, {"APPIMAGE=" + image}});
        // paplay is a link to pacat: the row is named as the user called it.
        const QString pacat = QFileInfo(QStringLiteral("/usr/bin/paplay")).canonicalFilePath();
        proc.add(FakeProcess{900, 1, pacat, session, {}, "paplay", {"paplay", "/tmp/x.wav"}});

        const LinuxAppCatalog catalog({dir.path(),
                                       dir.path() + "/none",
                                       {dir.path() + "/share"},
                                       {},
                                       QStringLiteral("C"),
                                       QStringLiteral("larkspindle")});
        LinuxProcessInfo info(proc.path());
        LinuxWorkspace::Options options;
        options.scanIntervalMs = 0;
        options.sleepBus = QDBusConnection(QStringLiteral("none"));
        options.isSystemSound = systemSound;
        options.searchPath = {QStringLiteral("/usr/bin")};
        LinuxWorkspace workspace(catalog, info, options);
        QSignalSpy launched(&workspace, &Workspace::didLaunchApplication);
        QSignalSpy terminated(&workspace, &Workspace::didTerminateApplication);
        QVERIFY(workspace.runningApplications().isEmpty());

        // The resolver gives the same names from another thread, and takes nothing in.
        const auto resolver = workspace.resolver();
        const auto answers = std::async(std::launch::async, [&] {
                                 return QList<std::optional<QString>>{resolver->applicationOf(800),
                                                                      resolver->applicationOf(701),
                                                                      resolver->applicationOf(900)};
                             }).get();
        QCOMPARE(answers,
                 (QList<std::optional<QString>>{std::nullopt, QStringLiteral("Tone_Player"),
                                                QStringLiteral("paplay")}));
        QTest::qWait(10);
        QCOMPARE(launched.count(), 0);
        QVERIFY(workspace.runningApplications().isEmpty());

        QCOMPARE(workspace.applicationOf(800), std::nullopt);  // the notifier stays the system's
        // The helper answers to the program it belongs to; asking twice takes it in once.
        QCOMPARE(workspace.applicationOf(701), std::optional<QString>("Tone_Player"));
        QCOMPARE(workspace.applicationOf(700), std::optional<QString>("Tone_Player"));
        QTRY_COMPARE(launched.count(), 1);
        QCOMPARE(launched.first().first().toString(), QStringLiteral("Tone_Player"));
        QCOMPARE(workspace.runningApplications(),
                 (QList<RunningApp>{{700, "Tone_Player", image, ActivationPolicy::regular}}));
        QCOMPARE(workspace.runningApplication(701), std::nullopt);  // it answers to 700
        QCOMPARE(catalog.bundleIdentifier(image), std::optional<QString>("Tone_Player"));
        QCOMPARE(catalog.displayName(image), QStringLiteral("Tone_Player"));

        QCOMPARE(workspace.applicationOf(900), std::optional<QString>("paplay"));
        QTRY_COMPARE(launched.count(), 2);

        // The same program again while it runs is no new launch.
        QCOMPARE(workspace.applicationOf(702), std::optional<QString>("Tone_Player"));
        QTest::qWait(10);
        QCOMPARE(launched.count(), 2);

        workspace.rescan();
        QCOMPARE(terminated.count(), 0);
        // It has ended when its last process has.
        QVERIFY(QDir(proc.path() + "/700").removeRecursively());
        workspace.rescan();
        QCOMPARE(terminated.count(), 0);
        QVERIFY(QDir(proc.path() + "/702").removeRecursively());
        QVERIFY(QDir(proc.path() + "/900").removeRecursively());
        workspace.rescan();
        QCOMPARE(terminated.count(), 2);
        QVERIFY(workspace.runningApplications().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLooseProgram)
#include "tst_looseprogram.moc"
