/*
 * Checks how the list of installed apps is put together from a simulated catalog of folders and a
 * simulated list of running apps. InstalledApp::scan() takes the standard folders first, then the
 * extra locations passed in, then running apps, and the first entry found for an identifier wins.
 * The tests fill the catalog and workspace before the scan, because its result is a plain list
 * that is compared in order. They also pin which entries count as apps and how names are derived.
 */
#include <QTest>

#include "platform/sim/SimAppCatalog.h"
#include "platform/sim/SimWorkspace.h"
#include "store/InstalledApp.h"

namespace lk {

class TestInstalledApp : public QObject {
    Q_OBJECT
private slots:
    void scanOrderAndWinners() {
        SimAppCatalog catalog;
        SimWorkspace workspace;
        catalog.addEntry("/Applications", "Safari.app", "com.apple.Safari");
        catalog.addEntry("/Applications", "Editor.app", "com.example.Editor");
        catalog.addEntry("/Applications/Utilities", "Terminal.app", "com.apple.Terminal");
        catalog.addEntry("/System/Applications", "Music.app", "com.apple.Music");
        // This Editor has the same identifier as the one in /Applications. The earlier folder
        // wins, so the result holds a single Editor with the /Applications location.
        catalog.addEntry("/Users/test/Applications", "Editor.app", "com.example.Editor");
        catalog.addEntry("/Users/test/Applications", "Own.app", "app.larkspindle.mac");
        // The app itself is left out, although it is found twice: in the user's folder and among
        // the running apps.
        catalog.setOwnBundleIdentifier("app.larkspindle.mac");
        catalog.setBundle("/opt/Extra.app", "org.example.Extra");
        catalog.setBundle("/Volumes/Disk/Player.app", "org.example.Player");
        workspace.setRunningApplications({
            {10, "org.example.Player", "/Volumes/Disk/Player.app", ActivationPolicy::regular},
            {11, "org.example.Agent", "/Volumes/Disk/Agent.app", ActivationPolicy::accessory},
            {12, "app.larkspindle.mac", "/Users/test/Applications/Own.app",
             ActivationPolicy::regular},
        });
        // The agent has a readable bundle like the player does, so its accessory policy is what
        // keeps it off the list.
        catalog.setBundle("/Volumes/Disk/Agent.app", "org.example.Agent");

        // /opt/NotABundle was never registered in the catalog. It is skipped without ending the
        // scan, and the running player after it is still found.
        const QList<InstalledApp> apps =
            InstalledApp::scan(catalog, workspace, {"/opt/Extra.app", "/opt/NotABundle"});
        const QList<InstalledApp> expected{
            {"com.apple.Safari", "Safari", QUrl::fromLocalFile("/Applications/Safari.app")},
            {"com.example.Editor", "Editor", QUrl::fromLocalFile("/Applications/Editor.app")},
            {"com.apple.Terminal", "Terminal",
             QUrl::fromLocalFile("/Applications/Utilities/Terminal.app")},
            {"com.apple.Music", "Music", QUrl::fromLocalFile("/System/Applications/Music.app")},
            {"org.example.Extra", "Extra", QUrl::fromLocalFile("/opt/Extra.app")},
            {"org.example.Player", "Player", QUrl::fromLocalFile("/Volumes/Disk/Player.app")},
        };
        QCOMPARE(apps, expected);
    }

    void candidates_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("suffix removed from the display name")
            << "Calculator.app"
            << "Calculator.app" << QStringList{"Calculator"};
        // The suffix test looks at the entry, the removal at the display name: "My.app Tool.app"
        // loses both suffixes and becomes "My Tool".
        QTest::newRow("every occurrence of the suffix removed")
            << "Odd.app"
            << "My.app Tool.app" << QStringList{"My Tool"};
        QTest::newRow("suffix test is case-sensitive") << "Tool.APP"
                                                       << "Tool" << QStringList{};
        QTest::newRow("entry without the suffix") << "Readme.txt"
                                                  << "Readme" << QStringList{};
    }
    void candidates() {
        QFETCH(QString, entry);
        QFETCH(QString, displayName);
        QFETCH(QStringList, names);
        SimAppCatalog catalog;
        SimWorkspace workspace;
        const QString location = catalog.addEntry("/Applications", entry, "org.example.One");
        // Replaces the name the catalog would give the entry, so a row can set the entry and the
        // display name apart from each other.
        catalog.setDisplayName(location, displayName);
        QStringList got;
        for (const InstalledApp& app : InstalledApp::scan(catalog, workspace, {})) {
            got.append(app.name);
        }
        QCOMPARE(got, names);
    }

    void missingOrUnreadableFoldersAddNothing() {
        SimAppCatalog catalog;
        SimWorkspace workspace;
        // Besides this unreadable folder, other standard folders don't exist in this catalog at
        // all. Neither case may stop the scan before it reaches /System/Applications.
        catalog.setUnreadable("/Applications");
        catalog.addEntry("/System/Applications", "Notes.app", "com.apple.Notes");
        const QList<InstalledApp> apps = InstalledApp::scan(catalog, workspace, {});
        QCOMPARE(apps.size(), 1);
        QCOMPARE(apps.first().id, QString("com.apple.Notes"));
    }
};

}  // namespace lk

QTEST_MAIN(lk::TestInstalledApp)
#include "tst_installedapp.moc"
