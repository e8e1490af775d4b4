// The XDG application catalog over temporary data folders: folder order, desktop-file ids,
// which entries are applications, canonical ids and localized names.
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "TestFile.h"
#include "Translations.h"
#include "platform/linux/desktop/CanonicalAppIds.h"
#include "platform/linux/desktop/DesktopEntry.h"
#include "platform/linux/desktop/LinuxAppCatalog.h"

using namespace lk;

namespace {

// The extra lines come last and so belong to the same group; each has to end with its own newline.
// The command is the name in lower case: app("Konsole") gets Exec=konsole.
QByteArray app(const QByteArray& name, const QByteArray& extra = {}) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name.toLower() + "\n" +
           extra;
}

// A home with a user data folder and two system data folders.
struct Fixture {
    QTemporaryDir dir;
    QString home() const { return dir.path() + QStringLiteral("/home"); }
    // This is the default place below home. It matches the catalog only because catalog() leaves
    // the data home empty.
    QString user() const { return home() + QStringLiteral("/.local/share/applications"); }
    QString sys1() const { return dir.path() + QStringLiteral("/usr/local/share/applications"); }
    QString sys2() const { return dir.path() + QStringLiteral("/usr/share/applications"); }
    // The system folders are passed in order of precedence, sys1 before sys2. None of the folders
    // has to exist, and a test creates just those it writes to.
    LinuxAppCatalog catalog(const QString& locale = QStringLiteral("C")) const {
        return LinuxAppCatalog({home(),
                                {},
                                {dir.path() + QStringLiteral("/usr/local/share"),
                                 dir.path() + QStringLiteral("/usr/share")},
                                {},
                                locale,
                                QStringLiteral("larkspindle")});
    }
};

// What the store's installed-application scan asks of the catalog, in its order.
QList<std::pair<QString, QString>> scanThroughSeam(const AppCatalog& catalog,
                                                   const QStringList& extra = {}) {
    // All locations are collected before any is judged, folder by folder in the catalog's order,
    // so position in this list decides which duplicate wins.
    QStringList candidates;
    for (const QString& folder : catalog.applicationFolders()) {
        // A missing folder gives no list at all and simply adds nothing here.
        for (const QString& name : catalog.entries(folder).value_or(QStringList())) {
            if (name.endsWith(catalog.entrySuffix())) {
                candidates << folder + u'/' + name;
            }
        }
    }
    // Extra paths go last, so an entry in a regular folder wins over an extra one with the same
    // id.
    candidates << extra;
    QList<std::pair<QString, QString>> out;
    QSet<QString> seen;
    for (const QString& location : candidates) {
        // Three kinds of location are skipped: those that are no visible application and have no
        // id, the app's own entry, and ids already taken by an earlier location.
        const auto id = catalog.bundleIdentifier(location);
        if (!id || id == catalog.ownBundleIdentifier() || seen.contains(*id)) {
            continue;
        }
        seen.insert(*id);
        out.append({*id, location});
    }
    return out;
}

}  // namespace

// Most tests here write entries into a Fixture, build a catalog on it and compare what it reports.
// Functions ending in _data supply the rows for the test of the same name.
class TestLinuxAppCatalog : public QObject {
    Q_OBJECT
private slots:
    void folders();
    void entriesOfFolders();
    void identifiers_data();
    void identifiers();
    void firstLocationWinsAndOwnEntryLeftOut();
    void hiddenUserEntryRemovesSystemOne();
    void localizedNames_data();
    void localizedNames();
    void execArguments_data();
    void execArguments();
    void changedFolderIsReadAgain();
    void manyFullSizeEntries();
};

void TestLinuxAppCatalog::folders() {
    // Defaults of the base directory rules, relative entries dropped, a repeat listed once.
    LinuxAppCatalog defaults({QStringLiteral("/home/u"), {}, {}, {}, QStringLiteral("C"), {}});
    // With no data home and no data folders given, the catalog falls back to .local/share below
    // home, then /usr/local/share and /usr/share, each with /applications added.
    QCOMPARE(defaults.applicationFolders(),
             QStringList({"/home/u/.local/share/applications", "/usr/local/share/applications",
                          "/usr/share/applications"}));
    // Seven folders go in and four come out. The relative one is dropped, /usr/share/ repeats
    // /usr/share once its trailing slash is gone, and the complete flatpak folder repeats the one
    // built from the data folder. The first mention keeps its place.
    LinuxAppCatalog custom(
        {QStringLiteral("/home/u"),
         QStringLiteral("/data/home/"),
         {"/var/lib/flatpak/exports/share", "relative/share", "/usr/share", "/usr/share/"},
         {"/var/lib/snapd/desktop/applications", "/var/lib/flatpak/exports/share/applications"},
         QStringLiteral("C"),
         {}});
    QCOMPARE(custom.applicationFolders(),
             QStringList({"/data/home/applications", "/var/lib/flatpak/exports/share/applications",
                          "/usr/share/applications", "/var/lib/snapd/desktop/applications"}));
    QCOMPARE(custom.entrySuffix(), QStringLiteral(".desktop"));
    QCOMPARE(custom.homeDirectory(), QStringLiteral("/home/u"));
}

void TestLinuxAppCatalog::entriesOfFolders() {
    Fixture fx;
    writeFile(fx.sys2() + QStringLiteral("/b.desktop"), app("B"));
    writeFile(fx.sys2() + QStringLiteral("/a.desktop"), app("A"));
    // Entries in sub-folders are reported by their path relative to the folder asked for, since
    // the desktop id is later built from that path.
    writeFile(fx.sys2() + QStringLiteral("/kde4/konsole.desktop"), app("Konsole"));
    writeFile(fx.sys2() + QStringLiteral("/mimeinfo.cache"), "[MIME Cache]\n");
    const LinuxAppCatalog catalog = fx.catalog();
    // The list is sorted, although b was written before a, so results don't depend on the file
    // system's order. The cache file is listed too: picking by suffix is left to the caller.
    QCOMPARE(catalog.entries(fx.sys2()),
             std::optional<QStringList>(
                 {"a.desktop", "b.desktop", "kde4/konsole.desktop", "mimeinfo.cache"}));
    QCOMPARE(catalog.entries(fx.user()), std::nullopt);  // missing
    // A path to a file gives no list instead of an empty one, just like a missing folder, so
    // callers can tell it from a folder with nothing in it.
    QCOMPARE(catalog.entries(fx.sys2() + QStringLiteral("/a.desktop")), std::nullopt);
}

void TestLinuxAppCatalog::identifiers_data() {
    QTest::addColumn<QString>("relativePath");  // below the system folder, or "/…" for elsewhere
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("id");  // empty: no application

    QTest::newRow("application") << "org.gnome.Calculator.desktop" << app("Calculator")
                                 << "org.gnome.Calculator";
    QTest::newRow("hidden") << "gone.desktop" << app("Gone", "Hidden=true\n") << "";
    QTest::newRow("no display") << "helper.desktop" << app("Helper", "NoDisplay=true\n") << "";
    // The keys being present is not enough to hide an entry; their value has to be true.
    QTest::newRow("false flags are shown")
        << "shown.desktop" << app("Shown", "Hidden=false\nNoDisplay=false\n") << "shown";
    QTest::newRow("link entry") << "site.desktop"
                                << QByteArray("[Desktop Entry]\nType=Link\nName=Site\nURL=x\n")
                                << "";
    // Type and Name stand under [Other] here, so they don't count, and the file is no application.
    QTest::newRow("first group not desktop entry")
        << "odd.desktop" << QByteArray("[Other]\nType=Application\nName=Odd\n") << "";
    QTest::newRow("no type") << "untyped.desktop" << QByteArray("[Desktop Entry]\nName=U\n") << "";
    // The path below the applications folder becomes the id with slashes turned into dashes:
    // kde4/konsole.desktop gives kde4-konsole.
    QTest::newRow("sub-folder joins with dash")
        << "kde4/konsole.desktop" << app("Konsole") << "kde4-konsole";
    // The file name first gives us.zoom.Zoom, which the canonical table then turns into
    // us.zoom.xos. This row and the next end at the same id from different files.
    QTest::newRow("flatpak zoom is canonical")
        << "us.zoom.Zoom.desktop" << app("Zoom") << "us.zoom.xos";
    QTest::newRow("deb zoom is canonical") << "Zoom.desktop" << app("Zoom") << "us.zoom.xos";
    QTest::newRow("snap spotify is canonical")
        << "spotify_spotify.desktop" << app("Spotify") << "com.spotify.client";
    QTest::newRow("flatpak obs is canonical")
        << "com.obsproject.Studio.desktop" << app("OBS") << "com.obsproject.obs-studio";
    QTest::newRow("flatpak discord is canonical")
        << "com.discordapp.Discord.desktop" << app("Discord") << "com.hnc.Discord";
    // Outside the catalog's folders there is no base to build a relative path from, so the id is
    // the bare file name, without opt or tool in front.
    QTest::newRow("custom path elsewhere") << "/opt/tool/tool.desktop" << app("Tool") << "tool";
    // Empty content tells the test to create a folder at this path instead of a file.
    QTest::newRow("custom path to a folder") << "/opt/tool" << QByteArray() << "";
}

void TestLinuxAppCatalog::identifiers() {
    QFETCH(QString, relativePath);
    QFETCH(QByteArray, content);
    QFETCH(QString, id);
    Fixture fx;
    // A leading slash still means a place inside the temporary folder, only outside the catalog's
    // folders: /opt/tool/tool.desktop is written below fx.dir, never to the real /opt.
    const QString location = relativePath.startsWith(u'/') ? fx.dir.path() + relativePath
                                                           : fx.sys2() + u'/' + relativePath;
    if (content.isEmpty()) {
        QVERIFY(QDir().mkpath(location));
    } else {
        writeFile(location, content);
    }
    const LinuxAppCatalog catalog = fx.catalog();
    // A location without an id turns into an empty string here, which is how the rows write "no
    // application".
    QCOMPARE(catalog.bundleIdentifier(location).value_or(QString()), id);
}

void TestLinuxAppCatalog::firstLocationWinsAndOwnEntryLeftOut() {
    Fixture fx;
    // The same desktop id in two folders, and two spellings of one canonical app.
    writeFile(fx.user() + QStringLiteral("/editor.desktop"), app("My Editor"));
    // Same desktop id as the user's entry above. The user folder comes first, so this one must
    // appear in neither list.
    writeFile(fx.sys2() + QStringLiteral("/editor.desktop"), app("Editor"));
    // Zoom and us.zoom.Zoom are different desktop ids with one canonical id. sys1 comes before
    // sys2, so the scan keeps this location.
    writeFile(fx.sys1() + QStringLiteral("/Zoom.desktop"), app("Zoom"));
    writeFile(fx.sys2() + QStringLiteral("/us.zoom.Zoom.desktop"), app("Zoom (Flatpak)"));
    writeFile(fx.sys2() + QStringLiteral("/larkspindle.desktop"), app("Larkspindle"));
    // Lies outside the catalog's folders, so only the extra path given to the scan can bring it
    // in.
    const QString extra = fx.dir.path() + QStringLiteral("/extra/Custom.desktop");
    writeFile(extra, app("Custom"));
    const LinuxAppCatalog catalog = fx.catalog();

    QCOMPARE(catalog.ownBundleIdentifier(), std::optional<QString>("app.larkspindle.mac"));
    // The order matters as well: user folder, then sys1, then the extra path. The app's own entry
    // in sys2 is left out.
    const QList<std::pair<QString, QString>> expected = {
        {"editor", fx.user() + "/editor.desktop"},
        {"us.zoom.xos", fx.sys1() + "/Zoom.desktop"},
        {"Custom", extra},
    };
    QCOMPARE(scanThroughSeam(catalog, {extra}), expected);
    // The name is read from the location asked for, so it is the user's and not the system's
    // "Editor".
    QCOMPARE(catalog.displayName(fx.user() + QStringLiteral("/editor.desktop")), "My Editor");

    // The workspace's own list keeps both spellings of Zoom, so the processes of either are
    // known (no extra paths there).
    QList<std::pair<QString, QString>> listed;
    for (const auto& a : catalog.applications()) {
        listed.append({a.id, a.location});
    }
    // The system's editor entry is missing here too: a repeated desktop id is dropped, while two
    // desktop ids sharing one canonical id both stay.
    QCOMPARE(listed,
             (QList<std::pair<QString, QString>>{
                 expected[0], expected[1], {"us.zoom.xos", fx.sys2() + "/us.zoom.Zoom.desktop"}}));
}

// A hidden entry has no id, so the scan never marks it as seen and would go on to accept the
// system's copy. The catalog itself therefore has to refuse an id for a location that an earlier
// folder overrides.
void TestLinuxAppCatalog::hiddenUserEntryRemovesSystemOne() {
    Fixture fx;
    // The two paths differ but the ids don't: kde4-games.desktop and kde4/games.desktop both give
    // kde4-games. Overriding goes by id and not by file name.
    writeFile(fx.user() + QStringLiteral("/kde4-games.desktop"), app("Games", "Hidden=true\n"));
    writeFile(fx.sys2() + QStringLiteral("/kde4/games.desktop"), app("Games"));
    // NoDisplay in the user's folder removes the system's entry in the same way as Hidden does.
    writeFile(fx.user() + QStringLiteral("/mail.desktop"), app("Mail", "NoDisplay=true\n"));
    writeFile(fx.sys2() + QStringLiteral("/mail.desktop"), app("Mail"));
    const LinuxAppCatalog catalog = fx.catalog();
    QCOMPARE(scanThroughSeam(catalog), {});
    QVERIFY(catalog.applications().isEmpty());
}

void TestLinuxAppCatalog::localizedNames_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");

    QTest::newRow("C gets the plain name") << "C"
                                           << "Files";
    // The encoding is ignored, and with no de_DE name in the file the lookup falls back from de_DE
    // to de.
    QTest::newRow("language") << "de_DE.UTF-8"
                              << "Dateien";
    QTest::newRow("country beats language") << "pt_BR.UTF-8"
                                            << "Arquivos";
    // There is a name for pt_BR but none for pt_PT. Another country's name must not be used, so
    // plain pt answers.
    QTest::newRow("language when country is missing") << "pt_PT"
                                                      << "Ficheiros";
    // No name exists for sr_RS with the modifier, so the next choice is sr@latin, which comes
    // before plain sr. Without the modifier, the row below gets plain sr.
    QTest::newRow("modifier") << "sr_RS.UTF-8@latin"
                              << "Datoteke";
    QTest::newRow("without modifier match") << "sr_RS"
                                            << "Датотеке";
    QTest::newRow("unknown language") << "fi_FI"
                                      << "Files";
}

void TestLinuxAppCatalog::localizedNames() {
    QFETCH(QString, locale);
    QFETCH(QString, name);
    Fixture fx;
    const QString path = fx.sys2() + QStringLiteral("/org.gnome.Nautilus.desktop");
    // The translations stand both before and after the plain name, so neither the first nor the
    // last match in the file can be the rule. The Name in the action group at the end must not
    // replace the application's own.
    writeFile(path,
              "[Desktop Entry]\n# a comment\nName[pt]=Ficheiros\nName=Files\n"
              "Name[de]=Dateien\nName[pt_BR]=Arquivos\nName[sr]=Датотеке\n"
              "Name[sr@latin]=Datoteke\nType=Application\n"
              "[Desktop Action new-window]\nName=New Window\n");
    QCOMPARE(fx.catalog(locale).displayName(path), name);
}

void TestLinuxAppCatalog::execArguments_data() {
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("program");

    // The field code disappears entirely and leaves no empty argument behind.
    QTest::newRow("field codes dropped") << "firefox %u" << QStringList{"firefox"} << "firefox";
    QTest::newRow("quoted path with space")
        << R"("/opt/My App/app" --flag %F)" << QStringList{"/opt/My App/app", "--flag"}
        << "/opt/My App/app";
    // These are raw strings, so the backslash is really in the entry. Inside quotes it protects
    // the next quote, and the argument becomes /opt/a"b.
    QTest::newRow("escapes in quotes")
        << R"("/opt/a\"b" x)" << QStringList{"/opt/a\"b", "x"} << "/opt/a\"b";
    // A doubled percent sign stands for one real percent sign and is not taken for a field code.
    QTest::newRow("literal percent") << "tool 100%%" << QStringList{"tool", "100%"} << "tool";
    // The argument list keeps env and its assignment, because they are part of the command. Only
    // the program lookup passes over them to /usr/bin/app.
    QTest::newRow("env prefix skipped")
        << "env GDK_BACKEND=x11 /usr/bin/app %U"
        << QStringList{"env", "GDK_BACKEND=x11", "/usr/bin/app"} << "/usr/bin/app";
    // An empty command has no arguments and no program, and the missing program compares as an
    // empty string.
    QTest::newRow("empty") << "" << QStringList{} << "";
}

void TestLinuxAppCatalog::execArguments() {
    QFETCH(QString, exec);
    QFETCH(QStringList, arguments);
    QFETCH(QString, program);
    DesktopEntry entry;
    entry.exec = exec;
    QCOMPARE(entry.execArguments(), arguments);
    QCOMPARE(entry.execProgram().value_or(QString()), program);
    // What the login item writes reads back as the same single argument.
    if (!program.isEmpty()) {
        DesktopEntry written;
        // Quoting has to undo exactly what parsing does. For /opt/My App/app the space must not
        // split the argument, and for /opt/a"b the quote must not end it.
        written.exec = DesktopEntry::quoteExecArgument(program);
        QCOMPARE(written.execArguments(), QStringList{program});
    }
}

void TestLinuxAppCatalog::changedFolderIsReadAgain() {
    Fixture fx;
    writeFile(fx.sys2() + QStringLiteral("/a.desktop"), app("A"));
    const LinuxAppCatalog catalog = fx.catalog();
    QCOMPARE(catalog.applications().size(), 1);
    // Taken after the first listing, since that is what makes the catalog read the folders.
    const int generation = catalog.generation();
    QCOMPARE(catalog.applications().size(), 1);
    QCOMPARE(catalog.generation(), generation);  // nothing changed, nothing read
    // A folder that appears later and one that gains an entry are both noticed.
    QTest::qWait(10);  // a distinct modification time
    // The user folder didn't exist when the catalog first looked, so missing folders have to be
    // watched as well as those it could read.
    writeFile(fx.user() + QStringLiteral("/b.desktop"), app("B"));
    QCOMPARE(catalog.applications().size(), 2);
    // Only growth is required, not a step of exactly one, so the catalog may read more than once.
    QVERIFY(catalog.generation() > generation);
}

// A few hundred entries the size of real ones (dozens of translations each).
void TestLinuxAppCatalog::manyFullSizeEntries() {
    Fixture fx;
    const QByteArray translations = fullSetOfTranslations();
    constexpr int kEntries = 300;
    for (int i = 0; i < kEntries; ++i) {
        // Every third entry goes to the user's folder: 100 there and 200 in the system folder. The
        // number in each file name keeps all the ids distinct.
        const QString folder = i % 3 == 0 ? fx.user() : fx.sys2();
        writeFile(folder + QStringLiteral("/org.example.App%1.desktop").arg(i),
                  app("App" + QByteArray::number(i), translations + "Icon=app\n"));
    }
    // A German locale makes the name lookups go through the translations instead of stopping at
    // the plain name.
    const LinuxAppCatalog catalog = fx.catalog(QStringLiteral("de_DE.UTF-8"));
    const auto found = scanThroughSeam(catalog);
    for (const auto& [id, location] : found) {
        QVERIFY(!catalog.displayName(location).isEmpty());
    }
    // A second scan of unchanged folders has to give the same ids and locations in the same order.
    const auto again = scanThroughSeam(catalog);
    // All 300 have to be found: a lower count would mean that entries were lost or ids taken for
    // duplicates.
    QCOMPARE(found.size(), kEntries);
    QCOMPARE(again, found);
}

QTEST_GUILESS_MAIN(TestLinuxAppCatalog)
#include "tst_linuxappcatalog.moc"
