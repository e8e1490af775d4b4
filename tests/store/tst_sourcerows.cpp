/*
 * Tests how audio processes become the rows a user sees: which installed app or system group a
 * process belongs to, and the order, name and icon of the resulting row. The first tests call
 * InstalledIndex and SystemSoundName directly with table data; later ones fill a StoreRig with
 * simulated processes and apps and read the AudioStore made from it. Rig setup comes before
 * makeStore(), and the test that removes a process afterwards calls rig.settle() before it looks
 * again. Qt Test runs a function ending in _data first, then its partner once per row.
 */
#include <QSignalSpy>
#include <QTest>

#include "StoreRig.h"
#include "store/InstalledIndex.h"
#include "store/SystemSoundName.h"

namespace lk {

namespace {
// Marks an absent optional string in a data row.
const QString none;
// A null QString stands for no value, while an empty one that is not null still counts as a value:
// opt(none) gives nullopt, opt("") an optional holding an empty string.
std::optional<QString> opt(const QString& s) {
    return s.isNull() ? std::nullopt : std::optional<QString>(s);
}
}  // namespace

class TestSourceRows : public QObject {
    Q_OBJECT
private slots:
    void keyOfProcess_data() {
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<QByteArray>("path");
        // 0 means no responsible process; keyOfProcess() then ignores the two columns that follow.
        QTest::addColumn<int>("responsible");  // pid 900 when set
        QTest::addColumn<QString>("responsibleID");
        QTest::addColumn<QByteArray>("responsiblePath");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("installed bundle id")
            << "com.example.Editor" << QByteArray() << 0 << none << QByteArray() << QByteArray()
            << "com.example.Editor";
        // com.example is installed too and also ends at a dot of this id, so the row fails if a
        // shorter match is taken.
        QTest::newRow("helper prefix") << "com.example.Editor.helper" << QByteArray() << 0 << none
                                       << QByteArray() << QByteArray() << "com.example.Editor";
        // com.example, com.example.Editor and com.example.Editor.Renderer all end at a dot of this
        // id, and the longest gives the key. com.example.Editor.R is a text prefix as well but
        // stops inside the word Renderer.
        QTest::newRow("longest installed prefix wins")
            << "com.example.Editor.Renderer.GPU" << QByteArray() << 0 << none << QByteArray()
            << QByteArray() << "com.example.Editor.Renderer";
        // The text org.example.Player starts this id, but the next character is X and not a dot.
        // Nothing else matches, so the process lands in the fallback group.
        QTest::newRow("prefix must end at a dot")
            << "org.example.PlayerX" << QByteArray() << 0 << none << QByteArray() << QByteArray()
            << "system:Other system audio";
        // The executable lies in Player.app, so the path alone would give org.example.Player. The
        // application running as pid 900 has precedence and gives the Editor.
        QTest::newRow("responsible application wins over own id and path")
            << "org.other.Tool" << QByteArray("/Applications/Player.app/Contents/MacOS/Player")
            << 900 << "com.example.Editor" << QByteArray() << QByteArray() << "com.example.Editor";
        // An id that is not installed must not become a key. The process has no id, path or name
        // of its own left to match.
        QTest::newRow("responsible app not installed falls through")
            << none << QByteArray() << 900 << "org.not.Installed" << QByteArray() << QByteArray()
            << "system:Other system audio";
        QTest::newRow("executable inside a bundle")
            << none << QByteArray("/Applications/Player.app/Contents/MacOS/Player") << 0 << none
            << QByteArray() << QByteArray() << "org.example.Player";
        // The process's own path lies in no installed bundle, so the path of pid 900 decides.
        QTest::newRow("responsible executable inside a bundle")
            << none << QByteArray("/usr/libexec/helper") << 900 << none
            << QByteArray("/Applications/Player.app/Contents/MacOS/Player") << QByteArray()
            << "org.example.Player";
        // This path begins with /Applications/Player.app, so a comparison without the closing
        // slash would pick Player.
        QTest::newRow("bundle path is a prefix only with its slash")
            << none << QByteArray("/Applications/Player.appx/bin") << 0 << none << QByteArray()
            << QByteArray() << "system:Other system audio";
        QTest::newRow("notification daemon by name")
            << none << QByteArray() << 0 << none << QByteArray() << QByteArray("dunst")
            << "system:Notifications";
        QTest::newRow("shell by its client id")
            << "org.gnome.Shell" << QByteArray() << 0 << none << QByteArray() << QByteArray()
            << "system:Alerts & UI Sounds";
        // The id is present but matches nothing, so the group has to come from the name. Having an
        // id must not stop the name from being searched.
        QTest::newRow("name joins the search text")
            << "org.example.x" << QByteArray() << 0 << none << QByteArray()
            << QByteArray("speech-dispatcher") << "system:Spoken Content";
    }
    void keyOfProcess() {
        QFETCH(QString, bundleID);
        QFETCH(QByteArray, path);
        QFETCH(int, responsible);
        QFETCH(QString, responsibleID);
        QFETCH(QByteArray, responsiblePath);
        QFETCH(QByteArray, name);
        QFETCH(QString, key);
        QList<InstalledApp> installed;
        // com.ex, com.example.E and com.example.Editor.R are decoys: they are text prefixes of ids
        // in the rows but end in the middle of a word.
        for (const QString id : {"com.example", "com.example.Editor", "com.example.Editor.Renderer",
                                 "com.ex", "com.example.Editor.R", "com.example.E"}) {
            installed.append({id, id, QUrl::fromLocalFile("/Applications/" + id + ".app")});
        }
        // Id and folder name differ here, unlike in the entries above, so the path rows reach
        // org.example.Player through the bundle path and not through a likeness of names.
        installed.append(
            {"org.example.Player", "Player", QUrl::fromLocalFile("/Applications/Player.app")});
        SimProcessInfo info;
        SimWorkspace workspace;
        const std::int32_t pid = 500;
        if (!path.isEmpty()) {
            info.setPath(pid, path);
        }
        if (!name.isEmpty()) {
            info.setName(pid, name);
        }
        if (responsible > 0) {
            info.setResponsible(pid, responsible);
            // A null id leaves the workspace without an entry for the responsible pid, so its path
            // is the one clue to its app.
            if (!responsibleID.isNull()) {
                workspace.setRunningApplications({{responsible, responsibleID, std::nullopt}});
            }
            if (!responsiblePath.isEmpty()) {
                info.setPath(responsible, responsiblePath);
            }
        }
        const AudioProcess process{7, pid, opt(bundleID), true, false};
        // Tables of different sizes iterate in different orders, so an answer that hangs on
        // the order shows up in one of them.
        for (int padding : {0, 10, 40, 100, 250, 600, 1500}) {
            // The seven base entries stay in every round, giving lists of 7, 17, 47 and finally
            // 1507 apps.
            QList<InstalledApp> padded = installed;
            for (int i = 0; i < padding; ++i) {
                // The padding shares no id prefix and no folder with any row, so it may change the
                // layout of the tables but not the right answer.
                const QString id = QStringLiteral("net.pad%1").arg(i);
                padded.append({id, id, QUrl::fromLocalFile("/Pad/" + id + ".app")});
            }
            const InstalledIndex index(padded);
            QCOMPARE(index.key(process, info, workspace), key);
        }
    }

    // Names as /proc and PipeWire clients report them on GNOME, KDE, XFCE, MATE, Cinnamon,
    // LXQt and wlroots desktops.
    void groupOfRealProcesses_data() {
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("group");
        const QString alerts = QStringLiteral("Alerts & UI Sounds");
        const QString notifications = QStringLiteral("Notifications");
        const QString spoken = QStringLiteral("Spoken Content");
        const QString other = QStringLiteral("Other system audio");
        auto row = [](const char* tag, const QString& id, const char* name, const QString& g) {
            QTest::newRow(tag) << id << QString::fromLatin1(name) << g;
        };
        row("gnome-shell", none, "gnome-shell", alerts);
        row("plasmashell", none, "plasmashell", alerts);
        // kwin_wayland belongs to this group although kwinft-helper further down does not: an
        // underscore follows kwin here, a letter there.
        row("kwin on wayland", none, "kwin_wayland", alerts);
        row("kwin on x11", none, "kwin_x11", alerts);
        row("canberra-gtk-play", none, "canberra-gtk-play", alerts);
        row("xfce4-panel", none, "xfce4-panel", alerts);
        row("gsd-media-keys", none, "gsd-media-keys", alerts);
        row("cinnamon", none, "cinnamon", alerts);
        row("mate-panel", none, "mate-panel", alerts);
        row("xfce4-volumed-pulse", none, "xfce4-volumed-pulse", alerts);
        row("kded6", none, "kded6", alerts);
        // The id is enough for this group, as the keyOfProcess row with the same id and no name
        // shows.
        row("shell's client id", "org.gnome.Shell", "gjs", alerts);
        row("dunst", none, "dunst", notifications);
        row("mako", none, "mako", notifications);
        row("xfce4-notifyd", none, "xfce4-notifyd", notifications);
        row("swaync", none, "swaync", notifications);
        row("mate-notification-daemon", none, "mate-notification-daemon", notifications);
        row("lxqt-notificationd", none, "lxqt-notificationd", notifications);
        row("speech-dispatcher", none, "speech-dispatcher", spoken);
        row("sd_espeak-ng", none, "sd_espeak-ng", spoken);
        row("sd_generic", none, "sd_generic", spoken);
        row("espeak-ng", none, "espeak-ng", spoken);
        row("espeak", none, "espeak", spoken);
        row("orca", none, "orca", spoken);
        row("piper", none, "piper", spoken);
        row("festival", none, "festival", spoken);
        row("phone call audio", none, "callaudiod", QStringLiteral("Calls & FaceTime"));
        row("dictation", none, "nerd-dictation", QStringLiteral("Siri & Dictation"));
        // No word is found inside another word.
        row("docker is no dock", none, "docker", other);
        row("dockerd", none, "dockerd", other);
        row("orca inside a word", none, "orcaslicer", other);
        row("kwin inside a word", none, "kwinft-helper", other);
        row("a shell of no desktop", none, "bash", other);
        row("sound server", none, "pipewire-pulse", other);
        // With neither id nor name there is nothing to search, and the fallback group is still the
        // answer.
        row("no name at all", none, "", other);
        // The notification daemon's word comes before the shell's in the table order.
        row("first group in table order wins", "org.gnome.Shell", "dunst", notifications);
    }
    void groupOfRealProcesses() {
        QFETCH(QString, bundleID);
        QFETCH(QString, name);
        QFETCH(QString, group);
        // opt() would pass an empty name on as a present value, so the empty case is mapped to
        // nullopt here.
        QCOMPARE(SystemSoundName::name(opt(bundleID), name.isEmpty() ? std::nullopt : opt(name)),
                 group);
    }

    // Two bundles share one id, as two copies of an app would. The id table keeps the first, while
    // the path table keeps both folders, so either can still be matched by path.
    void firstInstalledEntryOfAnIdentifierWins() {
        const InstalledIndex index({{"a.b", "One", QUrl::fromLocalFile("/A/One.app")},
                                    {"a.b", "Two", QUrl::fromLocalFile("/B/Two.app")}});
        QCOMPARE(index.byID().value("a.b").name, QString("One"));
        QCOMPARE(index.byPath().size(), 2);
        // The stored path ends in a slash, the detail that keeps /Applications/Player.appx apart
        // from Player.app in keyOfProcess().
        QCOMPARE(index.byPath().first().first, QString("/A/One.app/"));
    }

    void groupSymbols_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("calls") << "Calls & FaceTime"
                               << "phone.fill";
        QTest::newRow("notifications") << "Notifications"
                                       << "bell.badge.fill";
        QTest::newRow("siri") << "Siri & Dictation"
                              << "waveform";
        QTest::newRow("spoken") << "Spoken Content"
                                << "text.bubble.fill";
        QTest::newRow("alerts") << "Alerts & UI Sounds"
                                << "speaker.wave.2.fill";
        QTest::newRow("other") << "Other system audio"
                               << "gearshape.fill";
        // Text that names no group shares the symbol of the fallback group.
        QTest::newRow("any other text") << "Spotify"
                                        << "gearshape.fill";
    }
    void groupSymbols() {
        QFETCH(QString, group);
        QFETCH(QString, symbol);
        QCOMPARE(SystemSoundName::symbol(group), symbol);
    }

    // Playing rows come first and the rest follow by name, whether running or not: App 9 is not
    // running yet stands before App 10, which is. Digits compare as numbers, since plain text
    // order would put App 10 before App 9.
    void rowsOrderPlayingFirstThenFinderOrder() {
        StoreRig rig;
        rig.install("org.ten", "App 10");
        rig.install("org.nine", "App 9");
        rig.install("org.zeta", "zeta");
        rig.install("org.alpha", "Alpha");
        rig.install("org.idle", "Idle");
        // An audio process is enough to count its app as running: org.ten is silent and missing
        // from the running applications set below, yet its row gets a plus sign.
        rig.audio.addProcess(101, "org.zeta", true);
        rig.audio.addProcess(102, "org.alpha", true);
        rig.audio.addProcess(103, "org.ten", false);
        // The next three ids are not installed, so each yields a system row. dunst and mycroft are
        // recognised as words inside an id, and org.unknown falls into the remaining group.
        rig.audio.addProcess(104, "org.example.dunst", false);
        rig.audio.addProcess(105, "org.example.mycroft", true);
        rig.audio.addProcess(106, "org.unknown", false);
        // org.idle has no audio process but counts as running, while org.nine, an accessory, does
        // not. That leaves four running apps: Alpha, zeta, App 10 and Idle.
        rig.workspace.setRunningApplications(
            {{200, "org.idle", std::nullopt},
             {201, "org.nine", "/x", ActivationPolicy::accessory}});
        auto store = rig.makeStore();

        QStringList apps;
        for (const SoundSource& s : store->apps()) {
            apps.append(s.name + (s.isPlaying ? "*" : "") + (s.isRunning ? "+" : ""));
        }
        QCOMPARE(apps, (QStringList{"Alpha*+", "zeta*+", "App 9", "App 10+", "Idle+"}));
        QStringList system;
        for (const SoundSource& s : store->system()) {
            // A system row stands for a group of processes and has no bundle to point to.
            QVERIFY(!s.url);
            system.append(s.id + (s.isPlaying ? "*" : ""));
        }
        QCOMPARE(system, (QStringList{"system:Siri & Dictation*", "system:Notifications",
                                      "system:Other system audio"}));
        QCOMPARE(store->runningApps().size(), 4);
        QStringList byName;
        for (const SoundSource& s : store->installedApps()) {
            byName.append(s.name);
        }
        // This list goes by name alone and ignores what is playing or running.
        QCOMPARE(byName, (QStringList{"Alpha", "App 9", "App 10", "Idle", "zeta"}));
    }

    // The row lives as long as a process of its group: it is there with the dunst process and gone
    // once that is removed and settle() has run.
    void systemRowOnlyWhileItHasAProcess() {
        StoreRig rig;
        const AudioObjectID notifier = rig.audio.addProcess(104, "dunst", true);
        auto store = rig.makeStore();
        QCOMPARE(store->system().size(), 1);
        QCOMPARE(store->name("system:Notifications"), QString("Notifications"));
        rig.audio.removeProcess(notifier);
        rig.settle();
        QVERIFY(store->system().isEmpty());
    }

    void names_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("installed name first") << "com.spotify.client"
                                              << "My Spotify";
        QTest::newRow("system row") << "system:Notifications"
                                    << "Notifications";
        // names() installs neither this id nor the Teams one, so their readable names cannot come
        // from the installed list.
        QTest::newRow("known name") << "us.zoom.xos"
                                    << "Zoom";
        QTest::newRow("known Teams") << "com.microsoft.teams2"
                                     << "Microsoft Teams";
        QTest::newRow("anything else is the key") << "org.nobody"
                                                  << "org.nobody";
    }
    void names() {
        QFETCH(QString, key);
        QFETCH(QString, name);
        StoreRig rig;
        rig.install("com.spotify.client", "My Spotify");
        rig.audio.addProcess(104, "dunst", false);
        auto store = rig.makeStore();
        QCOMPARE(store->name(key), name);
    }

    // Icons are compared by cacheKey(), which copies of one QIcon share, so equal keys mean the
    // same icon and not merely a similar picture.
    void iconsAreLookedUpOnceAndCached() {
        StoreRig rig;
        const QString editor = rig.install("com.example.Editor", "Editor");
        rig.audio.addProcess(104, "dunst", false);
        const QIcon editorIcon = rig.workspace.symbol("editor-file-icon");
        rig.workspace.setFileIcon(editor, editorIcon);
        const QIcon zoomIcon = rig.workspace.symbol("zoom-file-icon");
        // Zoom is not installed in this rig. Its bundle is found through the location the
        // workspace reports, and the icon belongs to that path.
        rig.workspace.setApplicationLocation("us.zoom.xos", "/Elsewhere/zoom.us.app");
        rig.workspace.setFileIcon("/Elsewhere/zoom.us.app", zoomIcon);
        auto store = rig.makeStore();

        QCOMPARE(store->icon("com.example.Editor").cacheKey(), editorIcon.cacheKey());
        QCOMPARE(store->icon("us.zoom.xos").cacheKey(), zoomIcon.cacheKey());
        // No bundle is known for this key, so a placeholder symbol stands in.
        QCOMPARE(store->icon("org.nobody").cacheKey(),
                 rig.workspace.symbol("app.dashed").cacheKey());
        const SoundSource notifications = store->system().first();
        QCOMPARE(store->icon(notifications).cacheKey(),
                 rig.workspace.symbol("bell.badge.fill").cacheKey());
        QCOMPARE(store->icon(store->apps().first()).cacheKey(), editorIcon.cacheKey());

        // The counters are read after the first round of lookups and after the test's own symbol()
        // calls, so that neither is mistaken for a repeated lookup by the store.
        const int files = rig.workspace.fileIconLookups();
        const int symbols = rig.workspace.symbolLookups();
        // A fresh lookup would now yield an empty icon and fail the comparison below.
        rig.workspace.setFileIcon(editor, {});  // a moved app keeps its cached icon
        store->icon("com.example.Editor");
        store->icon("us.zoom.xos");
        store->icon("org.nobody");
        store->icon(notifications);
        QCOMPARE(store->icon("com.example.Editor").cacheKey(), editorIcon.cacheKey());
        QCOMPARE(rig.workspace.fileIconLookups(), files);
        QCOMPARE(rig.workspace.symbolLookups(), symbols);
    }

    // The placeholder symbol can itself be missing. icon() then returns a null QIcon, so callers
    // cannot count on having a picture.
    void missingSymbolGivesAnEmptyImage() {
        StoreRig rig;
        rig.workspace.setSymbolMissing("app.dashed");
        auto store = rig.makeStore();
        QVERIFY(store->icon("org.nobody").isNull());
    }
};

}  // namespace lk

// The Q_OBJECT class is defined in a .cpp file, so its generated moc code has to be included after
// it; without that the meta-object would be undefined at link time.
QTEST_MAIN(lk::TestSourceRows)
#include "tst_sourcerows.moc"
