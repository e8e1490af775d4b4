// Start-up wiring: one store, one controller made with it, URLs handed over in order.
#include <QSignalSpy>
#include <QTest>

#include "SceneFixture.h"
#include "app/AppDelegate.h"

using namespace lk;

// Drives an AppDelegate on a simulated platform and checks what URLs, relaunches and shortcuts do
// to the scene in force. init() builds a fresh platform, hot key centre and delegate for each test
// in that order, since the delegate is given the other two, and cleanup() takes them down in
// reverse. Results are read back through the delegate's own scenes() and audio().
class TestAppDelegate : public QObject {
    Q_OBJECT

    // The simulated platform of the scene tests, without their store and controller.
    std::unique_ptr<SceneFixture> system_;
    std::unique_ptr<HotKeyCenter> hotKeys_;
    std::unique_ptr<AppDelegate> delegate_;

    // The key has to equal the one init() writes to the keychain under linkKeyAccount, or the URLs
    // and the stored key would no longer match.
    QString url(const QString& path) {
        return "larkspindle://scene/" + path + "?key=0123456789abcdef0123456789abcdef";
    }

private slots:
    void init() {
        system_ = std::make_unique<SceneFixture>(
            QDateTime(QDate(2026, 1, 5), QTime(8, 0)), [](SceneFixture& f) {
                Keychain(f.secrets())
                    .write("0123456789abcdef0123456789abcdef", Keychain::linkKeyAccount);
            });
        hotKeys_ = std::make_unique<HotKeyCenter>();
        hotKeys_->setService(&system_->hotKeys());
        delegate_ = std::make_unique<AppDelegate>(system_->platform(), *hotKeys_);
    }
    void cleanup() {
        delegate_.reset();
        hotKeys_.reset();
        system_.reset();
    }

    void urlsReachTheControllerInOrder_data() {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("inForce");
        // The first two rows hold the same URLs swapped: handled in reverse, this one would leave
        // call in force instead of nothing.
        QTest::newRow("on then off") << QStringList{url("call/on"), url("call/off")} << "";
        QTest::newRow("off then on") << QStringList{url("call/off"), url("call/on")} << "call";
        QTest::newRow("on, other on") << QStringList{url("call/on"), url("stream/on")} << "stream";
    }
    void urlsReachTheControllerInOrder() {
        QFETCH(QStringList, urls);
        QFETCH(QString, inForce);
        delegate_->open(urls);
        QCOMPARE(delegate_->scenes().activeIDText(), inForce);
        // The controller drives the delegate's own store, not another one.
        const auto active = delegate_->audio().activeScene();
        QCOMPARE(active ? active->id : QString(), inForce);
    }

    void bareRelaunchAsksForTheWindow() {
        QSignalSpy reopen(delegate_.get(), &AppDelegate::reopenRequested);
        delegate_->relaunched({});
        QCOMPARE(reopen.size(), 1);
        delegate_->relaunched({url("call/on")});
        QCOMPARE(reopen.size(), 1);
        QCOMPARE(delegate_->scenes().activeIDText(), QString("call"));
    }

    void controllerRegistersItsShortcutsAtStartUp() {
        // A service of its own: the fixture's controller already holds the shared one's keys.
        SimHotKeyService service;
        hotKeys_->setService(&service);
        // The new delegate is built before the assignment destroys the one from init(), so for a
        // moment both exist on the same hotKeys_.
        delegate_ = std::make_unique<AppDelegate>(system_->platform(), *hotKeys_);
        QCOMPARE(service.grabs().size(), 3);
        service.press(19, HotKeyModifier::control | HotKeyModifier::option);
        QCOMPARE(delegate_->scenes().activeIDText(), QString("focus"));
        // service is local while hotKeys_ lives until cleanup(), so the delegate goes first and
        // the pointer is cleared before service is destroyed.
        delegate_.reset();
        hotKeys_->setService(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
