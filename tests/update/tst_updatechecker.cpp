// The update checker against a real HTTP exchange with a server on the loopback address: the
// outcomes, the strict record, the version order, the download addresses it opens (read from
// the simulated workspace's record), the time-out, the body cap and overlapping checks.
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "LocalHttpServer.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimBundleInfo.h"
#include "platform/sim/SimWorkspace.h"
#include "update/UpdateChecker.h"

using namespace lk;
using test::LocalHttpServer;
using namespace std::chrono_literals;

namespace {

// JSON written with single quotes, for readable rows.
QByteArray json(const char* text) {
    // Every single quote becomes a double quote, so the text passed in can't hold an apostrophe of
    // its own.
    return QByteArray(text).replace('\'', '"');
}

// The quotes are turned before the two values go in, so an apostrophe in a value survives. The
// values are inserted as they are, with no JSON escaping: a plain double quote or a backslash in
// one would spoil the record.
QByteArray record(const QString& version, const QString& url) {
    return json("{'version':'%1','url':'%2'}")
        .replace("%1", version.toUtf8())
        .replace("%2", url.toUtf8());
}

// A valid record of exactly `size` bytes: the padding is a member the decoder ignores.
QByteArray paddedRecord(qsizetype size) {
    // `size` must be at least the length of head and tail together. They take 56 and 2 bytes, so a
    // size of 100 gets 42 bytes of padding.
    const QByteArray head = json("{'version':'9.0','url':'https://example.org/get','pad':'");
    const QByteArray tail = "\"}";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// The address the rows expect to be opened. The row with extra members spells it out again in its
// JSON, so the two must change together.
const QString page = QStringLiteral("https://example.org/download");

}  // namespace

// Nearly every test builds a Rig, sets what the server answers or holds, runs a check and then
// looks at the status text, the addresses recorded by the workspace and the requests the server
// saw. The HTTP exchange is real and takes real time, while the time-out runs on a manual clock
// that moves when a test advances it.
class TestUpdateChecker : public QObject {
    Q_OBJECT

    struct Rig {
        LocalHttpServer server;
        SimBundleInfo info;
        SimWorkspace workspace;
        QNetworkAccessManager network;
        ManualClock clock;
        // Declared last so that it is destroyed first, while the network manager, clock, workspace
        // and bundle info handed to it still exist.
        std::unique_ptr<UpdateChecker> checker;

        // An invalid `running` leaves the version key unset, which is how a row asks for a build
        // without a version.
        explicit Rig(const QVariant& running = QStringLiteral("1.0")) {
            // Listening comes first because url() needs the port that the server gets here.
            QVERIFY(server.listen());
            info.set(BundleInfo::updateFeedKey, server.url());
            if (running.isValid()) {
                info.set(BundleInfo::shortVersionKey, running);
            }
        }
        // Makes a new checker on each call and drops the one before. Tests change `info` before
        // calling this, and call check() on the existing checker when they want a second check
        // from the same one.
        UpdateChecker& make() {
            checker = std::make_unique<UpdateChecker>(info, workspace, network, clock);
            return *checker;
        }
        // Checks and waits for the outcome.
        bool checkToEnd() {
            make().check();
            // This relies on check() turning isChecking() on before it returns; otherwise the wait
            // would end at once, before any outcome. The 5000 ms are real time, so a stuck check
            // gives false here without the manual clock moving.
            return QTest::qWaitFor([this] { return !checker->isChecking(); }, 5000);
        }
    };

private slots:
    // Requests have to reach the loopback server directly, whatever proxy the application would
    // otherwise use.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    void unconfigured_data() {
        QTest::addColumn<QVariant>("feed");
        QTest::newRow("no key") << QVariant();
        QTest::newRow("empty string") << QVariant(QString());
        QTest::newRow("not a string") << QVariant(42);
        QTest::newRow("not an address") << QVariant(QStringLiteral("http://exa mple.org/"));
    }
    void unconfigured() {
        QFETCH(QVariant, feed);
        Rig rig;
        // The constructor has already set a working feed. Without this removal the "no key" row
        // would run against the server's address.
        rig.info.remove(BundleInfo::updateFeedKey);
        if (feed.isValid()) {
            rig.info.set(BundleInfo::updateFeedKey, feed);
        }
        UpdateChecker& checker = rig.make();
        QVERIFY(!checker.isConfigured());
        QCOMPARE(checker.status(), QStringLiteral("Updates aren’t set up in this build."));
        // Both spies are connected before check(), so even a brief switch to checking and back
        // would be counted.
        QSignalSpy status(&checker, &UpdateChecker::statusChanged);
        QSignalSpy checking(&checker, &UpdateChecker::isCheckingChanged);
        checker.check();
        QVERIFY(!checker.isChecking());
        QCOMPARE(status.count(), 0);
        QCOMPARE(checking.count(), 0);
    }

    void configuredStartsUnchecked() {
        Rig rig;
        QVERIFY(rig.make().isConfigured());
        QCOMPARE(rig.checker->status(), QStringLiteral("Not checked yet."));
        QVERIFY(!rig.checker->isChecking());
    }

    void outcome_data() {
        QTest::addColumn<QVariant>("running");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QList<QUrl>>("opened");
        const QString failed = QStringLiteral("Couldn’t check for updates. Try again later.");
        const QString upToDate = QStringLiteral("Larkspindle is up to date.");
        const QList<QUrl> none;
        const QList<QUrl> thePage{QUrl(page)};

        QTest::newRow("newer opens the page")
            << QVariant("1.0") << 200 << record("1.1", page)
            << QStringLiteral("Version 1.1 is available.") << thePage;
        QTest::newRow("equal is up to date")
            << QVariant("1.0") << 200 << record("1.0", page) << upToDate << none;
        QTest::newRow("older is up to date")
            << QVariant("1.0") << 200 << record("0.9", page) << upToDate << none;
        // The parts compare as numbers, 10 against 9. Compared as text or as decimal fractions,
        // 1.10 would come before 1.9.
        QTest::newRow("1.10 is newer than 1.9")
            << QVariant("1.9") << 200 << record("1.10", page)
            << QStringLiteral("Version 1.10 is available.") << thePage;
        QTest::newRow("1.9 is older than 1.10")
            << QVariant("1.10") << 200 << record("1.9", page) << upToDate << none;
        QTest::newRow("2.0.1 is newer than 2.0")
            << QVariant("2.0") << 200 << record("2.0.1", page)
            << QStringLiteral("Version 2.0.1 is available.") << thePage;
        QTest::newRow("no running version counts as 0")
            << QVariant() << 200 << record("0.1", page)
            << QStringLiteral("Version 0.1 is available.") << thePage;
        QTest::newRow("a running version that is no string counts as 0")
            << QVariant(3) << 200 << record("0.1", page)
            << QStringLiteral("Version 0.1 is available.") << thePage;
        // The curly quotes are not JSON delimiters, so they need no escaping. They also show that
        // UTF-8 text reaches the status intact.
        QTest::newRow("version shown as received")
            << QVariant("1.0") << 200 << record("v2 “beta”", page)
            << QStringLiteral("Version v2 “beta” is available.") << thePage;
        QTest::newRow("other members are ignored")
            << QVariant("1.0") << 200
            << json("{'notes':[1,2],'version':'1.2','url':'https://example.org/download'}")
            << QStringLiteral("Version 1.2 is available.") << thePage;
        // The body decides the outcome, not the HTTP status: a readable record counts even with
        // 404 or 503, and the 500 row below fails because its HTML is no record.
        QTest::newRow("error status with a valid record")
            << QVariant("1.0") << 404 << record("1.1", page)
            << QStringLiteral("Version 1.1 is available.") << thePage;
        QTest::newRow("server error with a valid record")
            << QVariant("1.0") << 503 << record("1.0", page) << upToDate << none;
        QTest::newRow("error page") << QVariant("1.0") << 500
                                    << QByteArray("<html>Internal error</html>") << failed << none;
        QTest::newRow("missing url")
            << QVariant("1.0") << 200 << json("{'version':'2.0'}") << failed << none;
        QTest::newRow("missing version")
            << QVariant("1.0") << 200 << json("{'url':'https://example.org/'}") << failed << none;
        QTest::newRow("version of the wrong type")
            << QVariant("1.0") << 200 << json("{'version':2,'url':'https://e.org/'}") << failed
            << none;
        QTest::newRow("url of the wrong type")
            << QVariant("1.0") << 200 << json("{'version':'2','url':null}") << failed << none;
        QTest::newRow("not an object")
            << QVariant("1.0") << 200 << json("[{'version':'2','url':'https://e.org/'}]") << failed
            << none;
        QTest::newRow("trailing text")
            << QVariant("1.0") << 200 << record("2.0", page) + " and more" << failed << none;
        QTest::newRow("empty body") << QVariant("1.0") << 200 << QByteArray() << failed << none;
        // From here to the address that does not parse, the newer version is still announced and
        // just the opening is withheld, so the status and the list of opened addresses are checked
        // separately.
        QTest::newRow("file address opens nothing")
            << QVariant("1.0") << 200 << record("2.0", "file:///usr/bin/xterm")
            << QStringLiteral("Version 2.0 is available.") << none;
        QTest::newRow("our own scheme opens nothing")
            << QVariant("1.0") << 200 << record("2.0", "larkspindle://scene/Focus/on?key=k")
            << QStringLiteral("Version 2.0 is available.") << none;
        QTest::newRow("another handler opens nothing")
            << QVariant("1.0") << 200 << record("2.0", "mailto:someone@example.org")
            << QStringLiteral("Version 2.0 is available.") << none;
        // With a single slash this parses as a scheme and a path, leaving the host empty.
        QTest::newRow("web address without a host opens nothing")
            << QVariant("1.0") << 200 << record("2.0", "https:/download")
            << QStringLiteral("Version 2.0 is available.") << none;
        QTest::newRow("address that does not parse opens nothing")
            << QVariant("1.0") << 200 << record("2.0", "https://exa mple.org/")
            << QStringLiteral("Version 2.0 is available.") << none;
        // The cap is inclusive: a body of exactly bodyLimit bytes is read, and one byte more
        // fails. The server announces the length in both rows.
        QTest::newRow("body at the cap is read")
            << QVariant("1.0") << 200 << paddedRecord(UpdateChecker::bodyLimit)
            << QStringLiteral("Version 9.0 is available.")
            << QList<QUrl>{QUrl("https://example.org/get")};
        QTest::newRow("body past the cap fails")
            << QVariant("1.0") << 200 << paddedRecord(UpdateChecker::bodyLimit + 1) << failed
            << none;
    }
    void outcome() {
        QFETCH(QVariant, running);
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QFETCH(QList<QUrl>, opened);
        Rig rig(running);
        // Set before the check starts, since the server answers as soon as it has read the
        // request's head. The members left out keep their defaults, so the true length is
        // announced.
        rig.server.response = {httpStatus, body};
        QVERIFY(rig.checkToEnd());
        QCOMPARE(rig.checker->status(), expected);
        // Comparing the whole list also catches an address opened twice.
        QCOMPARE(rig.workspace.openedUrls(), opened);
        QCOMPARE(rig.server.requests().size(), 1);
        QVERIFY(rig.server.requests()[0].startsWith("GET /feed.json HTTP/1.1\r\n"));
    }

    void plainRequest() {
        Rig rig;
        rig.server.response = {200, record("1.0", page)};
        QVERIFY(rig.checkToEnd());
        // Header names may come in any case, so the head is lowered before the search.
        const QByteArray head = rig.server.requests().value(0).toLower();
        QVERIFY(!head.contains("authorization:"));
        QVERIFY(!head.contains("cookie:"));
        QVERIFY(!head.contains("content-length:"));
    }

    // A body past the cap fails whether or not the server announces its length.
    void capWithoutLength() {
        Rig rig;
        // The false leaves out Content-Length, so the checker can find the body too long only by
        // counting what arrives.
        rig.server.response = {200, paddedRecord(UpdateChecker::bodyLimit + 1), false};
        QVERIFY(rig.checkToEnd());
        QCOMPARE(rig.checker->status(), UpdateChecker::failedText);
        rig.server.response = {200, paddedRecord(UpdateChecker::bodyLimit), false};
        // The same checker is used again, which also shows that a failed check doesn't block the
        // next one.
        rig.checker->check();
        QTRY_VERIFY(!rig.checker->isChecking());
        QCOMPARE(rig.checker->status(), QStringLiteral("Version 9.0 is available."));
    }

    void checkingWhileFetching() {
        Rig rig;
        rig.server.hold = true;
        UpdateChecker& checker = rig.make();
        QSignalSpy checking(&checker, &UpdateChecker::isCheckingChanged);
        checker.check();
        QVERIFY(checker.isChecking());
        QCOMPARE(checker.status(), QStringLiteral("Checking…"));
        // The request must have arrived before it is answered: answer() does nothing for an index
        // not yet held.
        QTRY_COMPARE(rig.server.requests().size(), 1);
        rig.server.answer(0, {200, record("1.0", page)});
        QTRY_VERIFY(!checker.isChecking());
        // One change when the check starts and one when it ends.
        QCOMPARE(checking.count(), 2);
    }

    void serverNeverAnswers() {
        Rig rig;
        rig.server.hold = true;
        UpdateChecker& checker = rig.make();
        checker.check();
        QTRY_COMPARE(rig.server.requests().size(), 1);
        // Stops one millisecond short of the limit. The short wait after it lets queued events
        // run, so an early time-out would show.
        rig.clock.advance(UpdateChecker::timeout - 1ms);
        QTest::qWait(20);
        QVERIFY(checker.isChecking());
        rig.clock.advance(1ms);
        // Checked with no event loop in between: the time-out takes effect inside advance().
        QVERIFY(!checker.isChecking());
        QCOMPARE(checker.status(), UpdateChecker::failedText);
        // Closing the connection does need the event loop, because the server has to notice it and
        // delete its socket.
        QTRY_VERIFY(rig.server.closedByClient(0));
        // A late answer changes nothing.
        rig.server.answer(0, {200, record("2.0", page)});
        QTest::qWait(20);
        QCOMPARE(checker.status(), UpdateChecker::failedText);
        QVERIFY(rig.workspace.openedUrls().isEmpty());
    }

    void nothingListening() {
        Rig rig;
        // Listening and closing again yields a port number that was free a moment ago, so the
        // connection should be refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        // Replaces the feed before checkToEnd() makes the checker.
        rig.info.set(BundleInfo::updateFeedKey, QStringLiteral("http://127.0.0.1:%1/").arg(port));
        QVERIFY(rig.checkToEnd());
        QCOMPARE(rig.checker->status(), UpdateChecker::failedText);
    }

    void connectionCutMidBody() {
        Rig rig;
        rig.server.hold = true;
        rig.make().check();
        QTRY_COMPARE(rig.server.requests().size(), 1);
        // Announces more than it sends, then hangs up.
        const QByteArray body = record("2.0", page);
        // The record is 54 bytes long and 154 are announced. It is complete and newer than 1.0, so
        // the failure comes from the missing bytes alone.
        rig.server.answer(0, {200, body, true, body.size() + 100});
        QTRY_VERIFY(!rig.checker->isChecking());
        QCOMPARE(rig.checker->status(), UpdateChecker::failedText);
    }

    // Each overlapping check writes its own outcome; the last to end wins.
    void overlappingChecks() {
        Rig rig;
        rig.server.hold = true;
        UpdateChecker& checker = rig.make();
        checker.check();
        // Waiting here fixes the order: the first check is request 0 and the second is request 1.
        QTRY_COMPARE(rig.server.requests().size(), 1);
        checker.check();
        QTRY_COMPARE(rig.server.requests().size(), 2);
        // The later check is answered first. Its end turns isChecking() off although request 0 is
        // still open.
        rig.server.answer(1, {200, record("1.0", page)});
        QTRY_COMPARE(checker.status(), UpdateChecker::upToDateText);
        QVERIFY(!checker.isChecking());
        rig.server.answer(0, {200, record("3.0", page)});
        QTRY_COMPARE(checker.status(), QStringLiteral("Version 3.0 is available."));
        QVERIFY(!checker.isChecking());
        // The 1.0 answer equals the running version and opens nothing, so the one address comes
        // from the 3.0 answer.
        QCOMPARE(rig.workspace.openedUrls(), QList<QUrl>{QUrl(page)});
    }

    // A checker that goes away mid-fetch (its window closed) hangs up and opens nothing.
    void destroyedWhileFetching() {
        Rig rig;
        rig.server.hold = true;
        rig.make().check();
        QTRY_COMPARE(rig.server.requests().size(), 1);
        // The network manager lives on in the rig, so the hang-up has to come from the checker's
        // own destruction.
        rig.checker.reset();
        QTRY_VERIFY(rig.server.closedByClient(0));
        // Moves past the moment the time-out would have fired, when the checker is already gone.
        rig.clock.advance(UpdateChecker::timeout);
        QVERIFY(rig.workspace.openedUrls().isEmpty());
    }
};

// No window is needed: the workspace is simulated, and a core application's event loop is enough
// for the sockets.
QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
