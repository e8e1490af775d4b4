// The tray on a real X server (Xvfb) with a real XEmbed tray host (trayer): clicking the icon
// with xdotool opens the popover beside it, clicking again or Escape closes it, and the icon's
// tooltip follows a mute. The models run on the simulated platform.
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "ViewRig.h"
#include "app/Windows.h"
#include "platform/sim/SimBundleInfo.h"
#include "ui/welcome/WelcomeModel.h"

namespace lk {

namespace {
QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(5000)) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
}  // namespace

class TestE2eTray : public QObject {
    Q_OBJECT

    QProcess trayer_;

private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY2(QGuiApplication::platformName() == u"xcb", "needs an X server (xvfb-session)");
        trayer_.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype",
                                                 "request", "--height", "32"});
        QVERIFY(trayer_.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    }
    void cleanupTestCase() {
        trayer_.terminate();
        trayer_.waitForFinished(2000);
    }

    void clickOpensAndClosesThePopoverBesideTheIcon() {
        ViewRig rig(
            [](SceneFixture& system) { system.defaults().setValue(WelcomeModel::shownKey, true); });
        rig.addApp("org.example.Player", "Player", 700, true);
        SimBundleInfo info;
        Windows windows(rig.store(), rig.scenes(), rig.system().platform(), info, true);
        windows.start();
        QQuickWindow* popover = windows.popover();

        // The icon's own window, as the tray host embedded it.
        QString icon;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(icon = xdotool({"search", "--onlyvisible", "--classname", "^tst_e2e_tray$"})
                         .section(u'\n', 0, 0))
                 .isEmpty(),
            10000);
        const QRect geometry = windows.tray()->geometry();
        QVERIFY(geometry.isValid());

        xdotool({"mousemove", "--window", icon, "5", "5", "click", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(popover->isVisible(), 5000);
        QTRY_VERIFY(popover->isExposed());
        // Beside the icon (below a top panel), inside the screen.
        const QRect area = popover->screen()->availableGeometry();
        QVERIFY(area.contains(popover->geometry()));
        QVERIFY(popover->y() >= geometry.bottom());
        QVERIFY(popover->geometry().right() >= geometry.left() - 4);

        xdotool({"mousemove", "--window", icon, "5", "5", "click", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(!popover->isVisible(), 5000);

        xdotool({"mousemove", "--window", icon, "5", "5", "click", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(popover->isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(popover->isActive(), 5000);
        xdotool({"key", "Escape"});
        QTRY_VERIFY_WITH_TIMEOUT(!popover->isVisible(), 5000);

        // The tooltip follows a mute.
        QCOMPARE(windows.tray()->toolTip(), QString("Larkspindle"));
        xdotool({"mousemove", "--window", icon, "5", "5", "click", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(popover->isVisible(), 5000);
        QQuickItem* mute = nullptr;
        QTRY_VERIFY((mute = ViewRig::child(popover->contentItem(), "muteButton")));
        const QPoint centre = popover->mapToGlobal(
            mute->mapToScene(QPointF(mute->width() / 2, mute->height() / 2)).toPoint());
        xdotool(
            {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(rig.store().effective("org.example.Player").muted, 5000);
        QCOMPARE(windows.tray()->toolTip(), QString("Larkspindle, some apps are quieted"));

        // A drag on the volume slider, pressed, moved and released as a hand does it, leaves
        // no grab behind: Escape closes the popover and the icon answers the next click.
        QVERIFY(popover->isVisible());
        QQuickItem* slider = nullptr;
        QTRY_VERIFY((slider = ViewRig::child(popover->contentItem(), "volumeSlider")));
        const auto at = [&](double fraction) {
            const QPoint p = popover->mapToGlobal(
                slider->mapToScene(QPointF(slider->width() * fraction, slider->height() / 2))
                    .toPoint());
            return QStringList{QString::number(p.x()), QString::number(p.y())};
        };
        xdotool(QStringList{"mousemove"} + at(0.97) + QStringList{"mousedown", "1"});
        for (const double f : {0.8, 0.6, 0.45}) {
            xdotool(QStringList{"mousemove"} + at(f));
            QTest::qWait(50);
        }
        xdotool({"mouseup", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(rig.store().effective("org.example.Player").volume < 0.6, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(popover->isActive(), 5000);
        xdotool({"key", "Escape"});
        QTRY_VERIFY_WITH_TIMEOUT(!popover->isVisible(), 5000);
        xdotool({"mousemove", "--window", icon, "5", "5", "click", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(popover->isVisible(), 5000);

        // A right click while the popover is open shows the menu; the popover goes with it.
        QVERIFY(popover->isVisible());
        xdotool({"mousemove", "--window", icon, "5", "5", "click", "3"});
        QMenu* menu = windows.tray()->contextMenu();
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
        QTest::qWait(300);
        QVERIFY(menu->isVisible());
        xdotool({"key", "Escape"});
        QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!popover->isVisible(), 5000);
    }
};

}  // namespace lk

QTEST_MAIN(lk::TestE2eTray)
#include "tst_e2e_tray.moc"
