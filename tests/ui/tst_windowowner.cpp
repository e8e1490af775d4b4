// The window owner's Welcome and Settings windows on the real models and the simulated
// platform: the welcome decision at start, the kept and centred Welcome window, what its
// button and its close button record, and the Settings window made when opened, gone when
// closed and reopened on the last pane.
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QTest>

#include "SceneFixture.h"
#include "app/Windows.h"
#include "platform/sim/SimBundleInfo.h"

namespace lk {

namespace {

constexpr std::intptr_t granted = 0;
constexpr std::intptr_t refused = 1;
constexpr std::intptr_t undecided = 2;

// One launch of the program: its models and windows over a simulated system that outlives
// it, so a second launch sees what the first stored.
struct Launch {
    SceneFixture system;
    SimBundleInfo info;
    std::unique_ptr<Windows> windows;

    explicit Launch(const std::function<void(SceneFixture&)>& before)
        : system(QDateTime(QDate(2026, 1, 5), QTime(8, 0)), before) {
        windows = std::make_unique<Windows>(system.store(), system.controller(), system.platform(),
                                            info, false);
        windows->start();
        QCoreApplication::processEvents();
    }
    ~Launch() {
        windows.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QVariant shown() { return system.defaults().value(QStringLiteral("didShowWelcome")); }
};

// `didShow` as stored; an invalid one is none.
std::function<void(SceneFixture&)> stored(const QVariant& didShow, std::intptr_t answer) {
    return [didShow, answer](SceneFixture& s) {
        s.privacy().setPreflightResult(answer);
        if (didShow.isValid()) {
            s.defaults().setValue(QStringLiteral("didShowWelcome"), didShow);
        }
    };
}

}  // namespace

class TestWindowOwner : public QObject {
    Q_OBJECT

private slots:
    void welcomeAtStart_data() {
        QTest::addColumn<QVariant>("didShow");
        QTest::addColumn<std::intptr_t>("answer");
        QTest::addColumn<bool>("shown");
        QTest::newRow("first launch") << QVariant() << granted << true;
        QTest::newRow("finished before") << QVariant(true) << granted << false;
        QTest::newRow("finished, access refused") << QVariant(true) << refused << false;
        QTest::newRow("finished, still undecided") << QVariant(true) << undecided << true;
        QTest::newRow("closed before, not finished") << QVariant(false) << granted << true;
        QTest::newRow("a stored value of another type")
            << QVariant(QStringLiteral("true")) << granted << true;
    }
    void welcomeAtStart() {
        QFETCH(QVariant, didShow);
        QFETCH(std::intptr_t, answer);
        QFETCH(bool, shown);
        Launch launch(stored(didShow, answer));
        QQuickWindow* welcome = launch.windows->welcome();
        QCOMPARE(welcome != nullptr && welcome->isVisible(), shown);
    }

    // Finishing records it and closes the window; the window is kept and shown again as is.
    void finishingRecordsIt() {
        Launch launch(stored(QVariant(), undecided));
        QPointer<QQuickWindow> welcome = launch.windows->welcome();
        QVERIFY(welcome && welcome->isVisible());
        QCOMPARE(welcome->title(), QStringLiteral("Welcome to Larkspindle"));
        const QRect area = welcome->screen()->availableGeometry();
        // Centred to the pixel (QRect's centre rounds down).
        QVERIFY((welcome->geometry().center() - area.center()).manhattanLength() <= 2);
        QTest::keyClick(welcome, Qt::Key_Return);
        QCOMPARE(launch.shown(), QVariant(true));
        QVERIFY(!welcome->isVisible());
        launch.windows->showWelcome();
        QCOMPARE(launch.windows->welcome(), welcome.data());
        QVERIFY(welcome->isVisible());
    }

    // The close button records nothing, so the next launch shows it again.
    void closeButtonRecordsNothing() {
        {
            Launch first(stored(QVariant(), granted));
            QQuickWindow* welcome = first.windows->welcome();
            QVERIFY(welcome);
            welcome->close();
            QVERIFY(!welcome->isVisible());
            QCOMPARE(first.shown(), QVariant());
        }
        Launch second(stored(QVariant(), granted));
        QVERIFY(second.windows->welcome() && second.windows->welcome()->isVisible());
        QTest::keyClick(second.windows->welcome(), Qt::Key_Return);
        QCOMPARE(second.shown(), QVariant(true));
    }

    void settingsMadeWhenOpenedGoneWhenClosed() {
        Launch launch(stored(true, granted));
        QVERIFY(!launch.windows->settings());
        launch.windows->openSettings();
        QPointer<QQuickWindow> settings = launch.windows->settings();
        QVERIFY(settings && settings->isVisible());
        QCOMPARE(settings->title(), QStringLiteral("Larkspindle - Settings"));
        // Asked again while open: the same window.
        launch.windows->openSettings();
        QCOMPARE(launch.windows->settings(), settings.data());
        auto* about = settings->findChild<QQuickItem*>(QStringLiteral("tab-about"));
        QVERIFY(about);
        QVERIFY(QMetaObject::invokeMethod(about, "toggle"));
        QCOMPARE(launch.system.defaults().value(QStringLiteral("settingsPane")),
                 QVariant(QStringLiteral("about")));
        settings->close();
        QTRY_VERIFY(!settings);
        QVERIFY(!launch.windows->settings());
        launch.windows->openSettings();
        QVERIFY(launch.windows->settings());
        auto* pane =
            launch.windows->settings()->findChild<QQuickItem*>(QStringLiteral("aboutPane"));
        QVERIFY(pane && pane->isVisible());
    }
};

}  // namespace lk

QTEST_MAIN(lk::TestWindowOwner)
#include "tst_windowowner.moc"
