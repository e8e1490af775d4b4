// The shortcut recorder against a real X server: while a scene's shortcut is grabbed, the
// recorder still receives that very combination (the grabs are let go while it records), the
// scene does not toggle, and once recording ends the shortcut recorded fires, once per press.
#include <QProcess>
#include <QRasterWindow>
#include <QTest>

#include "SceneFixture.h"
#include "platform/linux/x11/X11KeyTable.h"
#include "platform/linux/x11/XcbHotKeyService.h"
#include "ui/settings/ShortcutRecorderModel.h"

using namespace lk;

namespace {

QDateTime monday() {
    return QDateTime(QDate(2026, 1, 5), QTime(8, 0));
}

// Types the keys with xdotool, then lets the X server and our event loop deliver them.
void type(const QString& keys) {
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0);
    QTest::qWait(250);
}

}  // namespace

class TestX11Recorder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under tools/xvfb-session.sh");
    }

    void heldCombinationReachesTheRecorderThenTheNewOneFires() {
        SceneFixture f(monday());
        XcbHotKeyService x11;
        QVERIFY(x11.isAvailable());
        HotKeyCenter& hotKeys = f.hotKeyCenter();
        hotKeys.setService(&x11);
        hotKeys.setKeyTranslator(&X11KeyTable::macKeyCode);
        // Stored again, so the built-in shortcuts are grabbed on the real server.
        f.controller().update(*f.controller().scene("call"));
        type("ctrl+alt+1");
        QTRY_COMPARE(f.controller().activeID(), std::optional<QString>("call"));
        f.controller().toggle("call");

        QRasterWindow window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(QProcess::execute("xdotool",
                                   {"windowfocus", "--sync", QString::number(window.winId())}),
                 0);
        QTRY_VERIFY(window.isActive());

        ShortcutRecorderModel recorder(hotKeys);
        SoundScene call = *f.controller().scene("call");
        recorder.setCombo(call.shortcut);
        recorder.onEdit = [&](const std::optional<KeyCombo>& combo) {
            call.shortcut = combo;
            f.controller().update(call);
        };
        recorder.setWindow(&window);

        // "In a call"'s own combination while recording: the recorder gets it, no toggle.
        recorder.start();
        type("ctrl+alt+1");
        QVERIFY(!recorder.recording());
        QCOMPARE(f.controller().activeID(), std::nullopt);
        QCOMPARE(recorder.combo(), (KeyCombo{18, KeyCombo::control | KeyCombo::option, "1"}));

        // Focus's combination goes to the recorder too, and Focus stays off.
        recorder.start();
        type("super+shift+k");
        QVERIFY(!recorder.recording());
        QCOMPARE(f.controller().activeID(), std::nullopt);
        QCOMPARE(f.controller().scene("call")->shortcut,
                 (KeyCombo{0x28, KeyCombo::command | KeyCombo::shift, "K"}));

        // Grabbed again: the recorded shortcut toggles the scene once per press, the old one
        // nothing.
        type("super+shift+k");
        QTRY_COMPARE(f.controller().activeID(), std::optional<QString>("call"));
        type("ctrl+alt+1");
        QCOMPARE(f.controller().activeID(), std::optional<QString>("call"));
        type("super+shift+k");
        QTRY_COMPARE(f.controller().activeID(), std::nullopt);

        hotKeys.setService(nullptr);
    }

    void recordingStopsWhenTheWindowCloses() {
        SceneFixture f(monday());
        XcbHotKeyService x11;
        HotKeyCenter& hotKeys = f.hotKeyCenter();
        hotKeys.setService(&x11);
        f.controller().update(*f.controller().scene("focus"));
        QRasterWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ShortcutRecorderModel recorder(hotKeys);
        recorder.setWindow(&window);
        recorder.start();
        QVERIFY(hotKeys.isPaused());
        window.close();
        QVERIFY(!recorder.recording());
        QVERIFY(!hotKeys.isPaused());
        type("ctrl+alt+2");
        QTRY_COMPARE(f.controller().activeID(), std::optional<QString>("focus"));
        hotKeys.setService(nullptr);
    }
};

QTEST_MAIN(TestX11Recorder)
#include "tst_e2e_x11_recorder.moc"
