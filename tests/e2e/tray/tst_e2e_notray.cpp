// The real program on an X server with no tray host: the popover opens as an ordinary window
// at start, closing it leaves the program running, and a second bare launch brings it back.
#include <QDir>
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

        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = visibleWindow("^Larkspindle$")).isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindow("^Welcome to Larkspindle$").isEmpty(), 1000);

        // Closed by the user (Escape in it): gone, but the program keeps running.
        run({"windowfocus", "--sync", window});
        run({"key", "--window", window, "Escape"});
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindow("^Larkspindle$").isEmpty(), 5000);
        QTest::qWait(300);
        QCOMPARE(first_.state(), QProcess::Running);

        // A bare second launch hands over and exits; the first shows its window again.
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(program_, {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow("^Larkspindle$").isEmpty(), 10000);
        QCOMPARE(first_.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestE2eNoTray)
#include "tst_e2e_notray.moc"
