// The real program on an X server with no tray host: the popover opens as an ordinary window
// at start, closing it leaves the program running, and a second bare launch brings it back.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

QString visibleWindow(const QString& name) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", name});
    xdotool.waitForFinished(5000);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed().section(u'\n', 0, 0);
}

// The first visible window named `name` once there is one, or empty after `ms`.
QString waitForWindow(const QString& name, int ms) {
    QElapsedTimer clock;
    clock.start();
    QString window;
    while ((window = visibleWindow(name)).isEmpty() && clock.elapsed() < ms) {
        QTest::qWait(100);
    }
    return window;
}
bool waitForNoWindow(const QString& name, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!visibleWindow(name).isEmpty()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        QTest::qWait(100);
    }
    return true;
}

void run(const QStringList& arguments) {
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

}  // namespace

class TestE2eNoTray : public QObject {
    Q_OBJECT

    QString program_ = qEnvironmentVariable("LARKSPINDLE");
    QProcess first_;

private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(program_), "LARKSPINDLE names the program");
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (xvfb-session)");
        // The welcome was finished before: only the popover shows at start.
        const QString config = QDir::homePath() + "/.config/larkspindle";
        QDir().mkpath(config);
        QFile defaults(config + "/defaults.json");
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        defaults.write(R"({"didShowWelcome": true})");
    }
    void cleanupTestCase() {
        first_.terminate();
        if (!first_.waitForFinished(5000)) {
            first_.kill();
            first_.waitForFinished(2000);
        }
    }

    void popoverIsAWindowThatASecondLaunchBringsBack() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        first_.setProcessEnvironment(environment);
        first_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first_.start(program_, {});
        QVERIFY(first_.waitForStarted());

        const QString window = waitForWindow("^Larkspindle$", 20000);
        QVERIFY(!window.isEmpty());
        QVERIFY(visibleWindow("^Welcome to Larkspindle$").isEmpty());

        // Closed by the user (Escape in it): gone, but the program keeps running.
        run({"windowfocus", "--sync", window});
        run({"key", "--window", window, "Escape"});
        QVERIFY(waitForNoWindow("^Larkspindle$", 5000));
        QTest::qWait(300);
        QCOMPARE(first_.state(), QProcess::Running);

        // A bare second launch hands over and exits; the first shows its window again.
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(program_, {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!waitForWindow("^Larkspindle$", 10000).isEmpty());
        QCOMPARE(first_.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestE2eNoTray)
#include "tst_e2e_notray.moc"
