// Do Not Disturb from the real desktop services: `gsettings` writing GNOME's show-banners
// through dconf, and a notification server on the bus changing its Inhibited property, turn
// a scene with the Focus trigger on and off.
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>

#include "SceneFixture.h"
#include "platform/linux/focus/LinuxFocusWatcher.h"

using namespace lk;

namespace {

QDateTime monday() {
    return QDateTime(QDate(2026, 1, 5), QTime(8, 0));
}

// The sense is inverted: banners not shown means Do Not Disturb is on. The call blocks until
// gsettings exits, but the watcher hears of the change later, through the event loop.
void setBanners(bool shown) {
    QCOMPARE(
        QProcess::execute("gsettings", {"set", LinuxFocusWatcher::gnomeSchema,
                                        LinuxFocusWatcher::gnomeKey, shown ? "true" : "false"}),
        0);
}

// A notification server of its own connection that owns the name and tells its Inhibited
// property as a desktop's server does.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(bool Inhibited READ inhibited)
public:
    // The connection has its own name, "server", so it is separate from the process's shared
    // session bus connection. The object is registered before the service name, so whoever reacts
    // to the name appearing can already read Inhibited.
    explicit NotificationServer(bool inhibited)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "server")),
          inhibited_(inhibited) {
        bus_.registerObject(LinuxFocusWatcher::notificationsPath, this,
                            QDBusConnection::ExportAllProperties);
        // False when the name could not be taken, for example because another server owns it; the
        // tests check this before they rely on the server.
        registered_ = bus_.registerService(LinuxFocusWatcher::notificationsService);
    }
    // Gives up the name first, which is what tells listeners that the server has gone. Dropping
    // "server" from Qt's table of connections lets the next instance open a fresh one under the
    // same name.
    ~NotificationServer() override {
        bus_.unregisterService(LinuxFocusWatcher::notificationsService);
        bus_.unregisterObject(LinuxFocusWatcher::notificationsPath);
        QDBusConnection::disconnectFromBus("server");
    }
    bool registered() const { return registered_; }
    bool inhibited() const { return inhibited_; }
    // The property has no NOTIFY signal, so the standard PropertiesChanged signal is built by
    // hand: interface name, changed values, then an empty list of invalidated names. The member is
    // set first, so a read prompted by the signal gets the new value.
    void setInhibited(bool inhibited) {
        inhibited_ = inhibited;
        QDBusMessage changed =
            QDBusMessage::createSignal(LinuxFocusWatcher::notificationsPath,
                                       "org.freedesktop.DBus.Properties", "PropertiesChanged");
        changed << LinuxFocusWatcher::notificationsService << QVariantMap{{"Inhibited", inhibited}}
                << QStringList();
        QVERIFY(bus_.send(changed));
    }

private:
    QDBusConnection bus_;
    bool inhibited_;
    bool registered_ = false;
};

}  // namespace

class TestFocus : public QObject {
    Q_OBJECT

    std::optional<QString> inForce(SceneFixture& f) { return f.controller().activeID(); }

private slots:
    // A failure here makes Qt Test skip the test functions, which all need a session bus.
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
                 "run under tools/keyring-session.sh");
    }

    void gnomeShowBannersTurnsFocusOnAndOff() {
        setBanners(true);
        // Declared before the fixture that is given its address, so it is destroyed after it.
        LinuxFocusWatcher watcher;
        SceneFixture f(monday(), nullptr, nullptr, &watcher);
        QCOMPARE(inForce(f), std::nullopt);

        setBanners(false);
        QTRY_COMPARE(inForce(f), std::optional<QString>("focus"));
        QVERIFY(f.controller().activeIsAutomatic());
        setBanners(true);
        QTRY_COMPARE(inForce(f), std::nullopt);
    }

    // Here the setting is off before the watcher exists, so no change will be signalled. The
    // checks do not retry: the state must be known once the watcher is constructed, and the scene
    // in force once the fixture is.
    void doNotDisturbAlreadyOnAtStartUp() {
        setBanners(false);
        LinuxFocusWatcher watcher;
        QVERIFY(watcher.doNotDisturb());
        SceneFixture f(monday(), nullptr, nullptr, &watcher);
        QCOMPARE(inForce(f), std::optional<QString>("focus"));
        setBanners(true);
        QTRY_COMPARE(inForce(f), std::nullopt);
    }

    void notificationServerInhibitedTurnsFocusOnAndOff() {
        // The gsettings value outlives each test; showing banners again leaves the server as the
        // only source of Do Not Disturb here.
        setBanners(true);
        LinuxFocusWatcher watcher;
        SceneFixture f(monday(), nullptr, nullptr, &watcher);

        // A server that comes up already inhibited is read when it appears.
        auto server = std::make_unique<NotificationServer>(true);
        QVERIFY(server->registered());
        QTRY_COMPARE(inForce(f), std::optional<QString>("focus"));
        server->setInhibited(false);
        QTRY_COMPARE(inForce(f), std::nullopt);
        server->setInhibited(true);
        QTRY_COMPARE(inForce(f), std::optional<QString>("focus"));
        // The server going away takes its Do Not Disturb with it.
        server.reset();
        QTRY_COMPARE(inForce(f), std::nullopt);
    }

    void serverRunningBeforeTheWatcherIsRead() {
        setBanners(true);
        NotificationServer server(true);
        QVERIFY(server.registered());
        LinuxFocusWatcher watcher;
        // The server object lives in this thread, so it can answer a property read only while the
        // event loop runs, which the retrying check provides.
        QTRY_VERIFY(watcher.doNotDisturb());
    }
};

QTEST_GUILESS_MAIN(TestFocus)
#include "tst_e2e_focus.moc"
