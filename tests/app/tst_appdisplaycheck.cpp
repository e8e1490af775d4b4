// Without a display the program says so in one line and names the console demo, instead of
// Qt's abort; with one (or a platform that needs none) it starts.
#include <QTest>

#include "app/DisplayCheck.h"

using namespace lk;

// Feeds DisplayCheck::problem() made-up environments and command lines and checks whether it
// returns a message. Each row of problem_data() gives the platform, the two display variables and
// the arguments; problem() builds an environment holding just those variables, so the session the
// test runs in has no influence. A returned message must be a single line that mentions make demo.
class TestAppDisplayCheck : public QObject {
    Q_OBJECT
private slots:
    void problem_data() {
        QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM, empty when unset
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("missing");
        QTest::newRow("nothing set") << ""
                                     << ""
                                     << "" << QStringList{"larkspindle"} << true;
        QTest::newRow("X11 session") << ""
                                     << ":0"
                                     << "" << QStringList{"larkspindle"} << false;
        QTest::newRow("Wayland session") << ""
                                         << ""
                                         << "wayland-0" << QStringList{"larkspindle"} << false;
        // A platform asked for by name needs its own display: xcb looks for DISPLAY, so the
        // Wayland socket does not help. The next row is the mirror case.
        QTest::newRow("xcb asked, no X") << "xcb"
                                         << ""
                                         << "wayland-0" << QStringList{"larkspindle"} << true;
        QTest::newRow("wayland asked, no compositor") << "wayland"
                                                      << ":0"
                                                      << "" << QStringList{"larkspindle"} << true;
        QTest::newRow("offscreen needs none") << "offscreen"
                                              << ""
                                              << "" << QStringList{"larkspindle"} << false;
        // The variable alone would pass, as offscreen needs no display; the argument asks for xcb
        // instead, and with DISPLAY unset that is a problem.
        QTest::newRow("-platform wins over the variable")
            << "offscreen"
            << ""
            << "" << QStringList{"larkspindle", "-platform", "xcb"} << true;
        // What follows the colon is options for the platform, so this counts as xcb, and :1
        // satisfies it.
        QTest::newRow("platform with options") << "xcb:nograb"
                                               << ":1"
                                               << "" << QStringList{"larkspindle"} << false;
    }
    void problem() {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(QStringList, arguments);
        QFETCH(bool, missing);
        QProcessEnvironment environment;
        // An empty column leaves the variable out altogether instead of setting it to an empty
        // value.
        if (!platform.isEmpty()) {
            environment.insert("QT_QPA_PLATFORM", platform);
        }
        if (!display.isEmpty()) {
            environment.insert("DISPLAY", display);
        }
        if (!wayland.isEmpty()) {
            environment.insert("WAYLAND_DISPLAY", wayland);
        }
        const std::optional<QString> problem = DisplayCheck::problem(environment, arguments);
        QCOMPARE(problem.has_value(), missing);
        if (problem) {
            QVERIFY(!problem->contains(u'\n'));
            QVERIFY(problem->contains("make demo"));
        }
    }
};

QTEST_APPLESS_MAIN(TestAppDisplayCheck)
#include "tst_appdisplaycheck.moc"
