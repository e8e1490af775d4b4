// Shortcuts in a Wayland session: X grabs would be taken on XWayland and never hear a key typed
// into a Wayland window, so without the desktop portal's global shortcuts every registration
// reports the service unavailable and no grab is taken: on a bus with no portal, and on one
// where the real desktop portal runs without a global-shortcuts backend. On X11 the same key
// registers.
#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>
#include <cstdlib>

#include "platform/linux/x11/XcbHotKeyService.h"

using namespace lk;

namespace {

constexpr std::uint32_t kKey1 = 18;  // the "1" key
constexpr std::uint32_t kControlOption = HotKeyModifier::control | HotKeyModifier::option;

// Whether another X client can take control-alt-1 (it cannot while we hold it).
bool otherClientCanGrab() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Keycode 10 is "1" on Xvfb's keymap; Control and Mod1 (Alt).
    auto cookie = xcb_grab_key_checked(c, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, 10,
                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    const bool ok = error == nullptr;
    std::free(error);
    xcb_disconnect(c);
    return ok;
}

}  // namespace

class TestWaylandShortcuts : public QObject {
    Q_OBJECT
private slots:
    void x11SessionGrabs() {
        qunsetenv("WAYLAND_DISPLAY");
        XcbHotKeyService service;
        QVERIFY(service.isAvailable());
        const HotKeyRegistration r = service.registerHotKey(kKey1, kControlOption, {1, 1});
        QCOMPARE(r.status, 0);
        QVERIFY(!otherClientCanGrab());
        service.unregisterHotKey(*r.ref);
        QVERIFY(otherClientCanGrab());
    }

    void waylandWithoutPortalIsUnavailable_data() {
        QTest::addColumn<bool>("portalRuns");
        QTest::newRow("no portal") << false;
        QTest::newRow("the desktop portal without global shortcuts") << true;
    }

    void waylandWithoutPortalIsUnavailable() {
        QFETCH(bool, portalRuns);
        // An X display is there too (XWayland).
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        qputenv("WAYLAND_DISPLAY", "wayland-0");
        if (portalRuns) {
            // Started by the bus on this call; its network monitor answers, so it is there.
            QDBusMessage get = QDBusMessage::createMethodCall(
                "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                "org.freedesktop.DBus.Properties", "Get");
            get << QStringLiteral("org.freedesktop.portal.NetworkMonitor")
                << QStringLiteral("version");
            const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 10000);
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        }
        // A bus that was never connected stands for a session without any portal.
        XcbHotKeyService service(nullptr, portalRuns ? QDBusConnection::sessionBus()
                                                     : QDBusConnection(QStringLiteral("none")));
        QVERIFY(!service.isAvailable());
        QVERIFY(!service.usesPortal());
        const HotKeyRegistration r = service.registerHotKey(kKey1, kControlOption, {1, 1});
        QCOMPARE(r.status, HotKeyService::unavailableStatus);
        QCOMPARE(r.ref, std::nullopt);
        QVERIFY(otherClientCanGrab());  // no grab taken behind the user's back
    }
};

QTEST_GUILESS_MAIN(TestWaylandShortcuts)
#include "tst_e2e_x11_wayland.moc"
