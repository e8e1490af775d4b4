// The tray's pieces without a tray: its label by state, where the popover opens, and the app
// icons served to the rows.
#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ViewRig.h"
#include "ui/AppIconProvider.h"
#include "ui/MenuBarIcon.h"
#include "ui/PopoverPlacement.h"
#include "ui/popover/SourceListModel.h"

namespace lk {

// Only the label and the app icons need a rig. The placement is plain arithmetic on rectangles,
// and the generic icon is drawn against a theme made on disk.
class TestTrayParts : public QObject {
    Q_OBJECT
private slots:
    void label() {
        ViewRig rig;
        rig.addApp("org.example.Player", "Player", 700, true);
        MenuBarIcon icon(rig.store(), rig.scenes());
        QSignalSpy changed(&icon, &MenuBarIcon::labelChanged);
        QCOMPARE(icon.label(), QString("Larkspindle"));

        rig.store().apply(Setting{true, 1.0}, "org.example.Player");
        rig.refresh();
        QCOMPARE(icon.label(), QString("Larkspindle, some apps are quieted"));
        // One change of the label gives one signal, although the store is both written to and
        // refreshed in between.
        QCOMPARE(changed.size(), 1);

        // A scene in force names itself, also while apps are muted.
        rig.scenes().toggle("focus");
        // The mute from the step before is still in force, so this shows the scene taking
        // precedence. No refresh comes first: the label has to follow the toggle directly.
        QCOMPARE(icon.label(), QString("Larkspindle, Focus is on"));
        // A copy is edited and handed back under the same id. The label must use the name, as the
        // id stays focus.
        SoundScene renamed = *rig.scenes().scene("focus");
        renamed.name = "Deep work";
        rig.scenes().update(renamed);
        QCOMPARE(icon.label(), QString("Larkspindle, Deep work is on"));

        rig.scenes().toggle("focus");
        // Both steps are needed to get back to the plain label. With the scene off alone, the
        // player's mute would still count as a quieted app.
        rig.store().unmuteAll();
        rig.refresh();
        QCOMPARE(icon.label(), QString("Larkspindle"));
        // A volume below full quiets too.
        rig.store().apply(Setting{false, 0.5}, "org.example.Player");
        QCOMPARE(icon.label(), QString("Larkspindle, some apps are quieted"));
    }

    void placement_data() {
        const QRect screen(0, 0, 1280, 800);
        const QRect available(0, 28, 1280, 772);  // a top panel of 28
        const QSize popover(360, 600);
        QTest::addColumn<QRect>("icon");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("topLeft");
        // Centred on the icon: 600 + 12 - 180 = 432. The top lies 4 below the icon's lower edge: 2
        // + 24 + 4 = 30.
        QTest::newRow("below an icon in a top panel, centred on it")
            << QRect(600, 2, 24, 24) << QPoint(0, 0) << available << QPoint(432, 30);
        // At an edge it stays inside, the margin off the edge and still under the icon.
        QTest::newRow("icon at the right edge: a margin off it")
            << QRect(1250, 2, 24, 24) << QPoint(0, 0) << available << QPoint(1280 - 6 - 360, 30);
        // Centring would give 2 + 12 - 180 = -166, so x is brought in to the margin of 6.
        QTest::newRow("icon at the left edge: a margin off it")
            << QRect(2, 2, 24, 24) << QPoint(0, 0) << available << QPoint(6, 30);
        // Centring would put the right edge at 1212 + 180 = 1392, beyond 1280, so x becomes 914.
        // The popover's lower edge is at 772, which is both the end of the area and 4 above the
        // icon.
        QTest::newRow("above an icon in a bottom panel, hanging from it")
            << QRect(1200, 776, 24, 24) << QPoint(0, 0) << QRect(0, 0, 1280, 772)
            << QPoint(1280 - 6 - 360, 772 - 600);
        // Keeping 6 off the bottom would put the top at 604 - 6 - 600 = -2, outside the area. The
        // popover therefore touches the lower edge and starts at 4.
        QTest::newRow("too tall for the margin above a bottom panel: inside the area")
            << QRect(1200, 776, 24, 24) << QPoint(0, 0) << QRect(0, 0, 1280, 604)
            << QPoint(1280 - 6 - 360, 4);
        // An empty rectangle stands for an unknown icon, and the pointer takes its place: 640 -
        // 180 = 460. The pointer is inside the panel, so the top moves down to the area's edge at
        // 28, without a margin.
        QTest::newRow("no icon geometry: at the pointer")
            << QRect() << QPoint(640, 10) << available << QPoint(460, 28);
        // Below the pointer there is no room, so the popover ends 4 above it: 790 - 4 - 600 = 186.
        // Centring gives 100 - 180 = -80, which becomes the margin of 6.
        QTest::newRow("pointer low on the screen: above it, a margin off the left")
            << QRect() << QPoint(100, 790) << available << QPoint(6, 186);
        // Neither side of the pointer has 600 free, so the popover covers that height and is held
        // 6 off the bottom: 800 - 6 - 600 = 194.
        QTest::newRow("pointer high in a tall popover's way: a margin off the bottom")
            << QRect() << QPoint(900, 300) << available << QPoint(720, 800 - 6 - 600);
        // Neither dimension fits, so the top-left corner is the one kept in view and the rest runs
        // over the right and lower edges.
        QTest::newRow("screen smaller than the popover: top-left inside")
            << QRect() << QPoint(50, 50) << QRect(0, 0, 300, 400) << QPoint(0, 0);
        Q_UNUSED(screen);
        Q_UNUSED(popover);
    }
    void placement() {
        QFETCH(QRect, icon);
        QFETCH(QPoint, pointer);
        QFETCH(QRect, area);
        QFETCH(QPoint, topLeft);
        // The size must stay the 360 by 600 that the expected points were worked out from.
        QCOMPARE(PopoverPlacement::place(icon, pointer, QSize(360, 600), area), topLeft);
    }

    // The generic application icon is the icon theme's; a theme without one gets our own
    // drawing, a filled tile rather than an outline.
    void genericIcon_data() {
        QTest::addColumn<bool>("themeHasOne");
        QTest::newRow("the theme has one") << true;
        QTest::newRow("the theme has none") << false;
    }
    void genericIcon() {
        QFETCH(bool, themeHasOne);
        QTemporaryDir dir;
        QDir theme(dir.filePath("test-theme"));
        QVERIFY(theme.mkpath("32x32/apps"));
        QFile index(theme.filePath("index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // Qt's theme lookup needs this index to find the directory and its icon size. It is
        // written for both rows, so the image file is their only difference.
        index.write(
            "[Icon Theme]\nName=Test\nDirectories=32x32/apps\n\n"
            "[32x32/apps]\nSize=32\nType=Fixed\n");
        index.close();
        QImage blue(32, 32, QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        if (themeHasOne) {
            QVERIFY(blue.save(theme.filePath("32x32/apps/application-x-executable.png")));
        }
        // The theme settings belong to the whole process, so they are saved here and put back as
        // soon as the icon is drawn. The checks come after that: a failing one leaves the function
        // at once and would otherwise leave the test theme to the tests that follow.
        const QStringList paths = QIcon::themeSearchPaths();
        const QString name = QIcon::themeName();
        const QString fallback = QIcon::fallbackThemeName();
        QIcon::setThemeSearchPaths({dir.path()});
        QIcon::setThemeName("test-theme");
        // The fallback is pointed at the test theme too. Otherwise an icon of the machine's own
        // fallback theme could turn up in the row where none is expected.
        QIcon::setFallbackThemeName("test-theme");

        const QImage generic = AppIconProvider::generic(QSize(32, 32)).toImage();
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(name);
        QIcon::setFallbackThemeName(fallback);

        QCOMPARE(generic.size(), QSize(32, 32));
        const QColor centre = generic.pixelColor(16, 16);
        QCOMPARE(centre.alpha(), 255);
        // Works in both directions: the theme's blue must come through when there is one, and our
        // own drawing must not be that blue.
        QCOMPARE(centre == QColor(Qt::blue), themeHasOne);
        if (!themeHasOne) {
            // The tile reaches near the edges, in a colour of its own.
            QCOMPARE(generic.pixelColor(16, 3).alpha(), 255);
            QVERIFY(generic.pixelColor(16, 3) != centre);
        }
    }

    void appIcons() {
        QTemporaryDir dir;
        const QString broken = dir.filePath("broken.png");
        {
            // The file has a PNG name but holds nothing that can be decoded. The inner scope
            // closes it, so the bytes are on disk before an icon is made from it.
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x89PNG not really an image");
        }
        QPixmap red(32, 32);
        red.fill(Qt::red);
        ViewRig rig;
        rig.addApp("org.example.Good", "Good", 700, true, QIcon(red));
        rig.addApp("org.example.Broken", "Broken", 701, true, QIcon(broken));
        rig.addApp("org.example.None", "None", 702, true);
        AppIconProvider provider(rig.store());
        QSize size;
        const QPixmap good = provider.requestPixmap("org.example.Good", &size, QSize(32, 32));
        QCOMPARE(good.toImage().pixelColor(16, 16), QColor(Qt::red));
        // Drawn outside the provider as the reference. An app with an undecodable icon and one
        // with none at all must both match it pixel for pixel.
        const QImage generic = AppIconProvider::generic(QSize(32, 32)).toImage();
        QVERIFY(!generic.isNull());
        QCOMPARE(provider.requestPixmap("org.example.Broken", &size, QSize(32, 32)).toImage(),
                 generic);
        QCOMPARE(provider.requestPixmap("org.example.None", &size, QSize(32, 32)).toImage(),
                 generic);
        QCOMPARE(size, QSize(32, 32));
        // Asked again (every row redraw), nothing is looked up or drawn anew.
        const int lookups = rig.system().workspace().fileIconLookups();
        const int drawn = provider.drawn();
        for (int i = 0; i < 10; ++i) {
            provider.requestPixmap("org.example.Good", &size, QSize(32, 32));
        }
        QCOMPARE(rig.system().workspace().fileIconLookups(), lookups);
        QCOMPARE(provider.drawn(), drawn);
        // An id with characters a URL would mangle comes through whole.
        QCOMPARE(QUrl(SourceListModel::iconSource("system:Alerts & UI Sounds")).isValid(), true);
    }
};

}  // namespace lk

QTEST_MAIN(lk::TestTrayParts)
#include "tst_trayparts.moc"
