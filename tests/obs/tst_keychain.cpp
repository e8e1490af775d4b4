// Keychain over the simulated secret store: replacing, removing, UTF-8 and failures.
#include <QTest>

#include "obs/Keychain.h"
#include "platform/sim/SimSecretStore.h"

using namespace lk;

// Checks Keychain's contract one rule at a time. Each test builds its own store, so no item
// carries over, and where the returned value alone would not prove the rule, the store is
// inspected too.
class TestKeychain : public QObject {
    Q_OBJECT

private slots:
    void emptyValueRemoves() {
        SimSecretStore store;
        Keychain keychain(store);
        keychain.write(QStringLiteral("hunter2"), Keychain::obsAccount);
        keychain.write(QString(), Keychain::obsAccount);
        QCOMPARE(keychain.read(Keychain::obsAccount), std::nullopt);
        // The count shows that the item is really gone; reading none would also fit an item left
        // behind with an empty value.
        QCOMPARE(store.itemCount(), 0);
    }

    void secondWriteReplaces() {
        SimSecretStore store;
        Keychain keychain(store);
        keychain.write(QStringLiteral("first"), Keychain::obsAccount);
        keychain.write(QStringLiteral("second"), Keychain::obsAccount);
        QCOMPARE(keychain.read(Keychain::obsAccount), QStringLiteral("second"));
        // One item means the second write replaced the first instead of adding another beside it.
        QCOMPARE(store.itemCount(), 1);
    }

    void accountsAreSeparate() {
        SimSecretStore store;
        Keychain keychain(store);
        keychain.write(QStringLiteral("obs"), Keychain::obsAccount);
        keychain.write(QStringLiteral("link"), Keychain::linkKeyAccount);
        QCOMPARE(keychain.read(Keychain::obsAccount), QStringLiteral("obs"));
        QCOMPARE(keychain.read(Keychain::linkKeyAccount), QStringLiteral("link"));
        // Looks the item up by literal names, not the constants: renaming the service or account
        // would leave passwords that are already saved unfound.
        QCOMPARE(store.copyMatching(QStringLiteral("app.larkspindle.mac"),
                                    QStringLiteral("obs-websocket")),
                 QByteArray("obs"));
    }

    void storedBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<QString>>("read");
        QTest::newRow("non-ASCII")
            << QStringLiteral("pässwörd ✓ 密码 🎙").toUtf8()
            << std::optional<QString>(QStringLiteral("pässwörd ✓ 密码 🎙"));
        // 0xC3 opens a two-byte sequence, but 0x28 is a plain "(" and no continuation byte. The
        // whole value reads as none, not as text with a replacement character.
        QTest::newRow("invalid UTF-8 is none")
            << QByteArray("ab\xC3\x28") << std::optional<QString>();
        // 0xE2 announces three bytes and only two are there.
        QTest::newRow("truncated sequence is none")
            << QByteArray("ab\xE2\x82") << std::optional<QString>();
        // EF BB BF is U+FEFF in UTF-8. Qt's usual decoding drops it at the start of the text, but
        // here it must survive, so the result has two characters.
        QTest::newRow("byte-order mark kept")
            << QByteArray("\xEF\xBB\xBFx")
            << std::optional<QString>(QString(QChar(0xFEFF)) + QLatin1Char('x'));
    }
    void storedBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<QString>, read);
        SimSecretStore store;
        // The bytes go straight into the store, because Keychain::write takes a QString and is no
        // way to plant malformed UTF-8.
        store.add(Keychain::service, Keychain::obsAccount, bytes);
        QCOMPARE(Keychain(store).read(Keychain::obsAccount), read);
    }

    void failingStoreReadsNone() {
        SimSecretStore store;
        Keychain keychain(store);
        keychain.write(QStringLiteral("kept"), Keychain::obsAccount);
        store.setFailing(true);
        QCOMPARE(keychain.read(Keychain::obsAccount), std::nullopt);
        // This write happens while the store fails. Reading "kept" after recovery shows that it
        // neither replaced nor removed the old item.
        keychain.write(QStringLiteral("lost"), Keychain::obsAccount);
        store.setFailing(false);
        QCOMPARE(keychain.read(Keychain::obsAccount), QStringLiteral("kept"));
    }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
