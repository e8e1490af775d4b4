// Keychain through QtKeychain against a real Secret Service, and against none at all or one
// that never answers (run in child processes: a process has one session bus).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "obs/Keychain.h"
#include "platform/linux/secrets/KeychainSecretStore.h"

using namespace lk;

namespace {

// Writes and reads secrets through a Keychain over KeychainSecretStore and checks the results from
// outside with secret-tool. The same binary plays three parts, chosen in main(): the test run, a
// probe that times two reads, and a service that holds the Secret Service's name in silence. Cases
// that need a different bus start the binary again as a child with DBUS_SESSION_BUS_ADDRESS
// replaced. The probe reports back in one line of text, which runProbe() splits into a Probe.
constexpr auto probeArg = "--probe-read";
constexpr auto stuckArg = "--stuck-secret-service";
// Both the bound given to the probe's store and the yardstick for its times: a first read under
// 600 ms ended without waiting the bound out.
constexpr std::chrono::milliseconds probeBound{600};

// What `secret-tool` sees under the program's service for the account.
QStringList secretToolItems(const QString& account) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"),
                Keychain::service, QStringLiteral("user"), account});
    tool.waitForFinished(5000);
    QStringList items;
    // Both output streams are joined, so a secret is found whichever of them the tool prints it
    // on.
    const QString out =
        QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    for (const QString& line : out.split('\n')) {
        if (line.startsWith(QStringLiteral("secret = "))) {
            // The prefix is 9 characters long, so "secret = second" gives "second". Output is
            // split by line, so a secret with a line break would keep only its first line.
            items << line.mid(9);
        }
    }
    return items;
}

QString secretToolLookup(const QString& account) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                               Keychain::service, QStringLiteral("user"), account});
    tool.waitForFinished(5000);
    // Returned untrimmed: the "spaces around" row compares the blanks at both ends too.
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// A private bus that knows no services and activates none.
class BareBus {
public:
    BareBus() {
        const QString socket = dir_.filePath(QStringLiteral("bus"));
        QFile config(dir_.filePath(QStringLiteral("bus.conf")));
        config.open(QIODevice::WriteOnly);
        // No servicedir: nothing is ever activated on this bus.
        config.write(QStringLiteral("<busconfig><type>session</type>"
                                    "<listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                                    "<policy context=\"default\">"
                                    "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                    "</policy></busconfig>")
                         .arg(socket)
                         .toUtf8());
        // Closing flushes the buffered text to disk; the daemon started next reads the file by
        // name.
        config.close();
        // With --nofork the daemon stays our direct child, so isUp() sees its real state and the
        // destructor can end it.
        daemon_.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork")});
        daemon_.waitForStarted(5000);
        address_ = QStringLiteral("unix:path=") + socket;
        // A started process is not yet a listening one: the socket file shows that it has got that
        // far. The wait is at most 500 turns of 10 ms, about 5 s.
        for (int i = 0; i < 500 && !QFile::exists(socket); ++i) {
            QTest::qWait(10);
        }
    }
    ~BareBus() {
        daemon_.terminate();
        daemon_.waitForFinished(2000);
    }
    QString address() const { return address_; }
    bool isUp() {
        if (daemon_.state() != QProcess::Running) {
            qWarning("dbus-daemon: %s", daemon_.readAll().constData());
            return false;
        }
        return true;
    }

private:
    // Declared before daemon_, so it is destroyed after it: the directory with the socket and the
    // configuration outlives the process using them.
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

// Keeps its defaults when the child gives no usable line, so tests check `finished` before they
// trust the times.
struct Probe {
    bool finished = false;
    QString result;       // "none" or the value read
    qint64 firstMs = 0;   // the first read
    qint64 secondMs = 0;  // a second read right after
};

// Runs this binary as a probe: two reads with a short bound, on the given bus address.
Probe runProbe(const QString& busAddress, const char* what) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    child.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(probeArg)});
    Probe probe;
    // False both when the child is still running after 10 s and when it exits with an error code.
    probe.finished = child.waitForFinished(10000) && child.exitCode() == 0;
    const QStringList fields =
        QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(' ');
    // A line such as "none 12 3" gives result "none", firstMs 12 and secondMs 3. A value
    // containing a space would make more than three fields and leave the defaults.
    if (fields.size() == 3) {
        probe.result = fields[0];
        probe.firstMs = fields[1].toLongLong();
        probe.secondMs = fields[2].toLongLong();
    }
    qInfo("%s: read took %lld ms, the next %lld ms", what, static_cast<long long>(probe.firstMs),
          static_cast<long long>(probe.secondMs));
    if (!probe.finished) {
        // Ends a child that outlived the wait, and reaps it before the QProcess is destroyed.
        child.kill();
        child.waitForFinished();
    }
    return probe;
}

int probeMain(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Both reads share one store, so the second can profit from what the store learned in the
    // first.
    KeychainSecretStore store(probeBound);
    Keychain keychain(store);
    QElapsedTimer timer;
    timer.start();
    const auto first = keychain.read(Keychain::obsAccount);
    // restart() returns the time so far and begins again from zero, so secondMs does not include
    // the first read.
    const qint64 firstMs = timer.restart();
    keychain.read(Keychain::obsAccount);
    const qint64 secondMs = timer.elapsed();
    printf("%s %lld %lld\n", first ? qPrintable(*first) : "none", static_cast<long long>(firstMs),
           static_cast<long long>(secondMs));
    fflush(stdout);
    return 0;
}

// Owns the Secret Service's name and never answers anything.
class Silent : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // True tells Qt the message was dealt with, so it sends no error reply and the caller is left
    // waiting. False would answer with an error at once.
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

int stuckMain(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Silent silent;
    // The object is registered before the name, so it is in place as soon as callers can find the
    // service. SubPath makes it receive calls for paths below "/" as well. If either step fails,
    // the process exits without printing "ready" and the waiting test fails.
    if (!bus.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.secrets"))) {
        return 1;
    }
    printf("ready\n");
    // Output to a pipe is buffered, and exec() below runs until the parent kills the process:
    // without the flush the parent would never see the line.
    fflush(stdout);
    return app.exec();
}

}  // namespace

// The cases build their own store but share the same keyring entries, so those that write finish
// by writing an empty value, which removes the item.
class TestKeyring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A failure in initTestCase() makes Qt Test skip the test functions, so without the
        // variable no case writes to a keyring.
        QVERIFY2(qEnvironmentVariableIsSet("LK_KEYRING_SESSION_DIR"),
                 "run under tools/keyring-session.sh");
    }

    void emptyValueRemoves() {
        KeychainSecretStore store;
        Keychain keychain(store);
        keychain.write(QStringLiteral("to be removed"), Keychain::obsAccount);
        // Shows that the item was really there; otherwise finding nothing after the removal would
        // prove nothing.
        QCOMPARE(keychain.read(Keychain::obsAccount), QStringLiteral("to be removed"));
        keychain.write(QString(), Keychain::obsAccount);
        QCOMPARE(keychain.read(Keychain::obsAccount), std::nullopt);
        // Tells a removed item from one stored with an empty secret, which would appear here as a
        // list with one empty string.
        QCOMPARE(secretToolItems(Keychain::obsAccount), QStringList());
    }

    void secondWriteLeavesOneItemWithTheSecondValue() {
        KeychainSecretStore store;
        Keychain keychain(store);
        keychain.write(QStringLiteral("first"), Keychain::obsAccount);
        keychain.write(QStringLiteral("second"), Keychain::obsAccount);
        QCOMPARE(keychain.read(Keychain::obsAccount), QStringLiteral("second"));
        // read() gives a single value and cannot show duplicates; had the second write added an
        // item, this list would have two entries.
        QCOMPARE(secretToolItems(Keychain::obsAccount), QStringList{"second"});
        keychain.write(QString(), Keychain::obsAccount);
    }

    void accountsAreSeparateItems() {
        KeychainSecretStore store;
        Keychain keychain(store);
        keychain.write(QStringLiteral("obs"), Keychain::obsAccount);
        keychain.write(QStringLiteral("link"), Keychain::linkKeyAccount);
        QCOMPARE(keychain.read(Keychain::obsAccount), QStringLiteral("obs"));
        QCOMPARE(keychain.read(Keychain::linkKeyAccount), QStringLiteral("link"));
        keychain.write(QString(), Keychain::obsAccount);
        // Removing one account's item must not take the other's with it, although both are under
        // the same service.
        QCOMPARE(keychain.read(Keychain::linkKeyAccount), QStringLiteral("link"));
        keychain.write(QString(), Keychain::linkKeyAccount);
    }

    void passwordsReadBackUnchanged_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("non-ASCII") << QStringLiteral("pässwörd ✓ 密码 🎙");
        QTest::newRow("spaces around") << QStringLiteral("  spaced out  ");
        QTest::newRow("quotes and backslashes") << QStringLiteral("a\"b'c\\d;e");
        QTest::newRow("long") << QString(2000, QLatin1Char('x'));
    }
    void passwordsReadBackUnchanged() {
        QFETCH(QString, password);
        KeychainSecretStore store;
        Keychain keychain(store);
        keychain.write(password, Keychain::obsAccount);
        QCOMPARE(keychain.read(Keychain::obsAccount), password);
        // Stored as the plain text, so other keyring tools show the same password.
        QCOMPARE(secretToolLookup(Keychain::obsAccount), password);
        keychain.write(QString(), Keychain::obsAccount);
    }

    void readAndWriteAreQuick() {
        KeychainSecretStore store;
        Keychain keychain(store);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 10; ++i) {
            keychain.write(QStringLiteral("pw%1").arg(i), Keychain::obsAccount);
            // The value changes on each turn, pw0 to pw9, so a read that returned the previous
            // password would fail here.
            QCOMPARE(keychain.read(Keychain::obsAccount), QStringLiteral("pw%1").arg(i));
        }
        qInfo("10 writes and reads took %lld ms", static_cast<long long>(timer.elapsed()));
        keychain.write(QString(), Keychain::obsAccount);
    }

    void noSessionBusReadsNoneAtOnce() {
        const Probe probe = runProbe(QStringLiteral("unix:path=/nonexistent/lk-bus"), "no bus");
        QVERIFY(probe.finished);
        QCOMPARE(probe.result, QStringLiteral("none"));
        // The connection error itself must end the read, not the expiry of the bound.
        QVERIFY2(probe.firstMs < probeBound.count(), qPrintable(QString::number(probe.firstMs)));
    }

    void busWithoutSecretServiceReadsNoneAtOnce() {
        // Here the connection succeeds, but the name has no owner and nothing can be activated to
        // take it, so the bus itself can refuse the call.
        BareBus bus;
        QVERIFY(bus.isUp());
        const Probe probe = runProbe(bus.address(), "no secret service");
        QVERIFY(probe.finished);
        QCOMPARE(probe.result, QStringLiteral("none"));
        QVERIFY2(probe.firstMs < probeBound.count(), qPrintable(QString::number(probe.firstMs)));
    }

    void silentSecretServiceCostsOneBoundedWait() {
        BareBus bus;
        QVERIFY(bus.isUp());
        QProcess stuck;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        stuck.setProcessEnvironment(env);
        stuck.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(stuckArg)});
        // Until "ready" arrives the name may have no owner, and the probe would then meet the case
        // of a bus without the service instead.
        QVERIFY(stuck.waitForReadyRead(5000));
        QCOMPARE(stuck.readLine().trimmed(), QByteArray("ready"));

        const Probe probe = runProbe(bus.address(), "silent secret service");
        // Killed before the checks, because a failing QVERIFY returns from the function at once.
        stuck.kill();
        stuck.waitForFinished();
        QVERIFY(probe.finished);
        QCOMPARE(probe.result, QStringLiteral("none"));
        // The first read waits out its bound; the second knows the keyring is stuck.
        QVERIFY2(
            probe.firstMs >= probeBound.count() - 50 && probe.firstMs < probeBound.count() + 400,
            qPrintable(QString::number(probe.firstMs)));
        QVERIFY2(probe.secondMs < 50, qPrintable(QString::number(probe.secondMs)));
    }
};

int main(int argc, char** argv) {
    // Handled before Qt Test sees the arguments, which it would reject as unknown options, and
    // before the QCoreApplication below, as each of these modes creates its own and a process may
    // have only one.
    if (argc == 2 && qstrcmp(argv[1], probeArg) == 0) {
        return probeMain(argc, argv);
    }
    if (argc == 2 && qstrcmp(argv[1], stuckArg) == 0) {
        return stuckMain(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestKeyring test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_keyring.moc"
