// The window owner offscreen: the popover toggled from the tray, closed by Escape and by focus
// loss, the no-tray window that comes back on a bare relaunch, the tray's menu and tooltip.
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "ViewRig.h"
#include "app/AppDelegate.h"
#include "app/Windows.h"
#include "platform/sim/SimBundleInfo.h"
#include "ui/welcome/WelcomeModel.h"

namespace lk {

namespace {
// The welcome was finished and access is granted: start() shows only the tray or popover.
void welcomed(SceneFixture& system) {
    system.defaults().setValue(WelcomeModel::shownKey, true);
}
}  // namespace

class TestWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void withoutTrayThePopoverIsAWindowThatComesBack() {
        ViewRig rig(welcomed);
        SimBundleInfo info;
        Windows windows(rig.store(), rig.scenes(), rig.system().platform(), info, false);
        QVERIFY(!windows.tray());
        windows.start();
        QQuickWindow* popover = windows.popover();
        QVERIFY(popover);
        QTRY_VERIFY(popover->isVisible());
        QVERIFY(!(popover->flags() & Qt::FramelessWindowHint));
        QVERIFY(!windows.welcome());

        // Closing it hides it; it is still there for the next bare launch.
        QSignalSpy quit(&windows, &Windows::quitRequested);
        popover->close();
        QTRY_VERIFY(!popover->isVisible());
        QCOMPARE(quit.size(), 0);
        // A bare relaunch reaches the delegate, which asks for the window again.
        AppDelegate delegate(rig.system().platform(), HotKeyCenter::shared());
        connect(&delegate, &AppDelegate::reopenRequested, &windows, &Windows::showPopover);
        delegate.relaunched({});
        QTRY_VERIFY(popover->isVisible());
        QCOMPARE(windows.popover(), popover);
    }

    void trayTogglesAFramelessPopover() {
        ViewRig rig(welcomed);
        SimBundleInfo info;
        Windows windows(rig.store(), rig.scenes(), rig.system().platform(), info, true);
        windows.start();
        QQuickWindow* popover = windows.popover();
        QVERIFY(!popover->isVisible());
        QVERIFY(popover->flags() & Qt::FramelessWindowHint);

        windows.togglePopover();
        QTRY_VERIFY(popover->isVisible());
        QTRY_VERIFY(popover->isActive());
        windows.togglePopover();
        QTRY_VERIFY(!popover->isVisible());

        // Escape closes it.
        windows.togglePopover();
        QTRY_VERIFY(popover->isActive());
        QTest::keyClick(popover, Qt::Key_Escape);
        QTRY_VERIFY(!popover->isVisible());

        // The two cases below hang on 300 ms windows; a try that a busy machine took longer
        // than 200 ms to stage says nothing and is made again.
        constexpr qint64 kStagedMs = 200;
        QWindow other;
        other.resize(100, 100);
        other.show();

        // Another window taking the focus closes it; the tray click that took the focus away
        // does not open it again at once.
        bool judged = false;
        for (int attempt = 0; attempt < 5 && !judged; ++attempt) {
            if (attempt > 0) {
                QTest::qWait(350);  // past the last try's click
            }
            windows.togglePopover();
            QTRY_VERIFY(popover->isActive());
            other.requestActivate();
            QVERIFY(QTest::qWaitFor([&] { return !popover->isVisible(); }, 5000));
            QElapsedTimer staged;  // since it closed, give or take a poll
            staged.start();
            windows.togglePopover();
            judged = staged.elapsed() < kStagedMs;
            if (judged) {
                QVERIFY(!popover->isVisible());
            } else if (popover->isVisible()) {
                windows.togglePopover();
                QTRY_VERIFY(!popover->isVisible());
            }
        }
        QVERIFY(judged);
        // A later click opens it.
        QTest::qWait(350);
        windows.togglePopover();
        QTRY_VERIFY(popover->isVisible());
        windows.togglePopover();
        QTRY_VERIFY(!popover->isVisible());

        // A focus loss just after a show that the popover gets back from (as the loss from
        // its last hiding, reported late) leaves it open.
        judged = false;
        for (int attempt = 0; attempt < 5 && !judged; ++attempt) {
            QTest::qWait(350);
            windows.togglePopover();
            QElapsedTimer staged;
            staged.start();
            other.requestActivate();
            QTRY_VERIFY(other.isActive());
            popover->requestActivate();
            const bool back = QTest::qWaitFor([&] { return popover->isActive(); }, 1000);
            judged = staged.elapsed() < kStagedMs;
            if (judged) {
                QVERIFY(back);
                QTest::qWait(400);
                QVERIFY(popover->isVisible());
            }
            if (popover->isVisible()) {
                windows.togglePopover();
                QTRY_VERIFY(!popover->isVisible());
            }
        }
        QVERIFY(judged);
    }

    // The build compiles every translation file in (here the source-language template).
    void translationsAreBuiltIn() { QVERIFY(QFile::exists(":/i18n/larkspindle.qm")); }

    void trayMenuAndToolTip() {
        ViewRig rig(welcomed);
        rig.addApp("org.example.Player", "Player", 700, true);
        SimBundleInfo info;
        Windows windows(rig.store(), rig.scenes(), rig.system().platform(), info, true);
        windows.start();
        QSystemTrayIcon* tray = windows.tray();
        QVERIFY(tray);
        QCOMPARE(tray->toolTip(), QString("Larkspindle"));
        rig.store().apply(Setting{true, 1.0}, "org.example.Player");
        QCOMPARE(tray->toolTip(), QString("Larkspindle, some apps are quieted"));
        rig.scenes().toggle("call");
        QCOMPARE(tray->toolTip(), QString("Larkspindle, In a call is on"));

        QStringList texts;
        QList<QAction*> actions;
        for (QAction* action : tray->contextMenu()->actions()) {
            if (!action->isSeparator()) {
                texts << action->text();
                actions << action;
            }
        }
        QCOMPARE(texts, QStringList({"Open Larkspindle", "Settings…", "Quit"}));
        actions.at(0)->trigger();
        QTRY_VERIFY(windows.popover()->isVisible());
        actions.at(1)->trigger();
        QTRY_VERIFY(windows.settings());
        QSignalSpy quit(&windows, &Windows::quitRequested);
        actions.at(2)->trigger();
        QCOMPARE(quit.size(), 1);
    }
};

}  // namespace lk

QTEST_MAIN(lk::TestWindows)
#include "tst_windows.moc"
