// The scene-URL key in the real Secret Service: made once, found again by the next run,
// moved there from an old defaults entry, and required by every URL.
#include <QRegularExpression>
#include <QTest>

#include "SceneFixture.h"
#include "platform/linux/secrets/KeychainSecretStore.h"

using namespace lk;

namespace {

QDateTime monday() {
    return QDateTime(QDate(2026, 1, 5), QTime(8, 0));
}

// Takes everything after the first "key=", so the key must be the link's last parameter: a link
// ending in "on?key=ab12" gives "ab12".
QString keyOf(const QString& link) {
    return link.mid(link.indexOf("key=") + 4);
}

}  // namespace

class TestAppLinkKey : public QObject {
    Q_OBJECT

    KeychainSecretStore keyring_;

private slots:
    // Runs before each test function and overwrites the stored key with an empty one, so a key
    // left by one test is not met by the next.
    void init() { Keychain(keyring_).write({}, Keychain::linkKeyAccount); }

    void keyIsMadeOnceAndFoundByTheNextRun() {
        QString key;
        {
            // The inner scope destroys this first fixture before the second is built, so only the
            // string copy and the keyring entry are left to compare with.
            SceneFixture run(monday(), nullptr, &keyring_);
            key = keyOf(run.controller().link(*run.controller().scene("call"), "on"));
            QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(key).hasMatch());
        }
        QCOMPARE(Keychain(keyring_).read(Keychain::linkKeyAccount), key);
        SceneFixture next(monday(), nullptr, &keyring_);
        QCOMPARE(keyOf(next.controller().link(*next.controller().scene("focus"), "off")), key);
        // The match is case-sensitive: the same hex digits in upper case bring no scene into
        // force, while the exact key on the next URL does.
        next.controller().handle("larkspindle://scene/call/on?key=" + key.toUpper());
        QCOMPARE(next.controller().activeID(), std::nullopt);
        next.controller().handle("larkspindle://scene/call/on?key=" + key);
        QCOMPARE(next.controller().activeID(), std::optional<QString>("call"));
    }

    // "old0key" is not of the 32-digit form a new key has, so finding it in the keyring shows the
    // old value was carried over, not replaced. The defaults entry must be gone afterwards.
    void oldDefaultsKeyMovesIntoTheKeyring() {
        SceneFixture run(
            monday(), [](SceneFixture& f) { f.defaults().setValue("linkKey", QString("old0key")); },
            &keyring_);
        run.controller().handle("larkspindle://scene/focus/on?key=old0key");
        QCOMPARE(run.controller().activeID(), std::optional<QString>("focus"));
        QVERIFY(!run.defaults().contains("linkKey"));
        QCOMPARE(Keychain(keyring_).read(Keychain::linkKeyAccount), QString("old0key"));
    }
};

QTEST_GUILESS_MAIN(TestAppLinkKey)
#include "tst_e2e_app_linkkey.moc"
