// OBSMonitor against a local WebSocket peer speaking OBS WebSocket 5, on the simulated
// workspace, defaults, clock and secret store.
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>

#include "FakeOBSServer.h"
#include "obs/Keychain.h"
#include "obs/OBSMonitor.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimDefaults.h"
#include "platform/sim/SimSecretStore.h"
#include "platform/sim/SimWorkspace.h"

using namespace lk;
using lk::test::FakeOBSServer;
using Status = OBSMonitor::Status;

// Lets Status be a test data column. The macro specialises a Qt template, so it has to stand
// outside any namespace and before the first addColumn<Status>.
Q_DECLARE_METATYPE(lk::OBSMonitor::Status)

namespace {

// With this entry in the workspace the monitor tries to connect; with an empty list it reports
// notRunning.
const RunningApp obs{4242, QStringLiteral("com.obsproject.obs-studio"), std::nullopt,
                     ActivationPolicy::regular};

// Every status the monitor took, in order, and every onLiveChange call.
struct Recorder {
    // Filled from the signals as they come, so a repeated or skipped status shows up when the
    // whole list is compared.
    QList<Status> statuses;
    QList<bool> liveChanges;
};

}  // namespace

// Drives a real OBSMonitor over a real local socket, with time under the test's control. Ticks
// happen only when a test advances the manual clock, and their direct effects are checked at once
// with QCOMPARE; whatever depends on socket traffic needs the event loop and is awaited with
// QTRY_. init() builds a fresh set of simulated services, server and monitor for each test or data
// row, and the monitor stays idle until the test starts it.
class TestOBSMonitor : public QObject {
    Q_OBJECT

private slots:
    // The connection to the local server must be direct; a proxy configured on the machine could
    // otherwise take it.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    void init() {
        workspace_ = std::make_unique<SimWorkspace>();
        defaults_ = std::make_unique<SimDefaults>();
        clock_ = std::make_unique<ManualClock>();
        secrets_ = std::make_unique<SimSecretStore>();
        server_ = std::make_unique<FakeOBSServer>();
        // Listening comes before the port is stored, since the system picks the number only now.
        QVERIFY(server_->listen());
        defaults_->setValue("obsPort", qint64{server_->port()});
        workspace_->setRunningApplications({obs});
        monitor_ =
            std::make_unique<OBSMonitor>(*workspace_, *defaults_, *clock_, Keychain(*secrets_));
        // Qt Test runs all the tests on one object, so what the previous one recorded has to be
        // cleared.
        record_ = {};
        // Connected before any test calls start(), so the first transition is recorded as well.
        connect(monitor_.get(), &OBSMonitor::statusChanged, this,
                [this] { record_.statuses.append(monitor_->status()); });
        monitor_->setOnLiveChange([this](bool live) { record_.liveChanges.append(live); });
    }

    void cleanup() {
        // The monitor goes first, while the server and the simulated services it was built on
        // still exist; init() then replaces those services with no monitor using them.
        monitor_.reset();
        server_.reset();
    }

    void statusTexts_data() {
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("off") << Status::off << "Not watching OBS.";
        // The texts are compared character by character, so the curly apostrophe U+2019, the
        // ellipsis U+2026 and the angle mark U+203A count; an ASCII lookalike fails.
        QTest::newRow("not running") << Status::notRunning << "OBS isn\u2019t open.";
        QTest::newRow("connecting") << Status::connecting << "Connecting to OBS\u2026";
        QTest::newRow("connected") << Status::connected << "Connected to OBS.";
        QTest::newRow("needs password")
            << Status::needsPassword << "OBS asks for a WebSocket password.";
        QTest::newRow("wrong password")
            << Status::wrongPassword << "OBS didn\u2019t accept the password.";
        QTest::newRow("unreachable")
            << Status::unreachable << "Turn on Tools \u203A WebSocket Server Settings in OBS.";
    }
    void statusTexts() {
        QFETCH(Status, status);
        QFETCH(QString, text);
        QCOMPARE(OBSMonitor::text(status), text);
    }

    void authenticationOfTheWorkedExample() {
        // The function is static and needs no connection, so a wrong hash shows up here rather
        // than as a failed login in the socket tests.
        QCOMPARE(OBSMonitor::authentication(FakeOBSServer::password, FakeOBSServer::salt,
                                            FakeOBSServer::challenge),
                 FakeOBSServer::expectedAuthentication);
    }

    void port_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qint64>("port");
        QTest::newRow("integer") << QVariant(qint64{4456}) << qint64{4456};
        QTest::newRow("int") << QVariant(int{4457}) << qint64{4457};
        // An invalid QVariant stands for "no value stored".
        QTest::newRow("absent") << QVariant() << qint64{4455};
        // Only whole numbers are taken from the defaults. The string "4456" is not parsed, 4456.5
        // is not rounded and true does not become 1: all three give the default 4455.
        QTest::newRow("string") << QVariant(QStringLiteral("4456")) << qint64{4455};
        QTest::newRow("fractional number") << QVariant(4456.5) << qint64{4455};
        QTest::newRow("bool") << QVariant(true) << qint64{4455};
    }
    void port() {
        QFETCH(QVariant, stored);
        QFETCH(qint64, port);
        if (stored.isValid()) {
            defaults_->setValue("obsPort", stored);
        } else {
            // init() has stored the server's port, so the absent case must remove it first.
            defaults_->remove("obsPort");
        }
        QCOMPARE(monitor_->port(), port);
    }

    void portThatMakesNoUrlChangesNothing() {
        // 70000 is above 65535, the highest port. start() then leaves the status at off instead of
        // reporting an unreachable OBS.
        defaults_->setValue("obsPort", qint64{70000});
        monitor_->start();
        QCOMPARE(monitor_->status(), Status::off);
        QCOMPARE(server_->connections(), 0);
    }

    void notRunningThenOBSStartsAndConnects() {
        workspace_->setRunningApplications({});
        monitor_->start();
        QCOMPARE(monitor_->status(), Status::notRunning);
        QCOMPARE(monitor_->statusText(), QStringLiteral("OBS isn\u2019t open."));
        monitor_->start();  // already watching: no second loop
        // One pending wait proves that the second start() added no loop; with two, the work of a
        // tick would be done twice.
        QCOMPARE(clock_->pendingWaits(), 1);

        workspace_->setRunningApplications({obs});
        // Ticks are five seconds apart: at 4999 ms the monitor still has not noticed OBS, and one
        // millisecond more makes it look again.
        clock_->advance(std::chrono::milliseconds(4999));
        QCOMPARE(monitor_->status(), Status::notRunning);
        clock_->advance(std::chrono::milliseconds(1));
        QCOMPARE(monitor_->status(), Status::connecting);
        QTRY_COMPARE(monitor_->status(), Status::connected);
        QCOMPARE(record_.statuses,
                 (QList<Status>{Status::notRunning, Status::connecting, Status::connected}));
        // Connecting to an OBS with both outputs idle is no change from "not live", so the
        // callback stays silent.
        QVERIFY(record_.liveChanges.isEmpty());
    }

    void identifyAndRequestsAreWhatTheServerExpects() {
        monitor_->start();
        // The three messages are the Identify and the two status requests, in that order.
        QTRY_COMPARE(server_->received().size(), 3);
        const QJsonObject identify = server_->received().at(0);
        QCOMPARE(identify.value("op").toInt(), 1);
        const QJsonObject d = identify.value("d").toObject();
        QCOMPARE(d.value("rpcVersion").toInt(), 1);
        // The same 64 that the fake server puts in eventIntent: the category of the output events.
        QCOMPARE(d.value("eventSubscriptions").toInt(), 64);
        QVERIFY(!d.contains("authentication"));
        // The whole object is compared, so an additional field fails too. The ids matter because
        // the answers are matched by them.
        QCOMPARE(server_->received().at(1).value("d").toObject(),
                 (QJsonObject{{"requestType", "GetStreamStatus"}, {"requestId", "stream"}}));
        QCOMPARE(server_->received().at(2).value("d").toObject(),
                 (QJsonObject{{"requestType", "GetRecordStatus"}, {"requestId", "record"}}));
        QCOMPARE(server_->received().at(1).value("op").toInt(), 6);
    }

    void alreadyStreamingIsLiveFromTheResponse() {
        server_->streamActive = true;
        monitor_->start();
        QTRY_VERIFY(monitor_->isLive());
        // Gives the record answer, which says inactive, time to arrive. It must neither end the
        // live state nor cause a second callback.
        QTest::qWait(50);
        QCOMPARE(record_.liveChanges, QList<bool>{true});
    }

    void recordingEventsDriveIsLive() {
        QSignalSpy live(monitor_.get(), &OBSMonitor::isLiveChanged);
        monitor_->start();
        QTRY_COMPARE(monitor_->status(), Status::connected);
        // Waiting for both requests matters: the server answers them on receipt, so the events
        // below are sent after the answers. An answer saying "inactive" that came after the event
        // would undo it.
        QTRY_COMPARE(server_->received().size(), 3);
        server_->sendEvent("RecordStateChanged", true);
        QTRY_VERIFY(monitor_->isLive());
        server_->sendEvent("RecordStateChanged", false);
        QTRY_VERIFY(!monitor_->isLive());
        QCOMPARE(record_.liveChanges, (QList<bool>{true, false}));
        // The signal and the callback are separate channels, and both report once per change.
        QCOMPARE(live.size(), 2);
    }

    void oneOutputStoppingKeepsTheOtherLive() {
        monitor_->start();
        QTRY_COMPARE(server_->received().size(), 3);
        // Live means that at least one output is active. Stream on makes it true, record on
        // changes nothing, and stream off leaves the recording, so the callback has been called
        // once.
        server_->sendEvent("StreamStateChanged", true);
        server_->sendEvent("RecordStateChanged", true);
        server_->sendEvent("StreamStateChanged", false);
        server_->sendEvent("CurrentProgramSceneChanged", false);  // not an output
        // Nothing is expected to change, so there is no condition to wait for; the pause lets the
        // messages arrive.
        QTest::qWait(100);
        QVERIFY(monitor_->isLive());
        QCOMPARE(record_.liveChanges, QList<bool>{true});
        server_->sendEvent("RecordStateChanged", false);
        QTRY_VERIFY(!monitor_->isLive());
        QCOMPARE(record_.liveChanges, (QList<bool>{true, false}));
    }

    void responsesAndEventsInAnyOrder() {
        // The test sends the answers itself, so it can put an event ahead of them.
        server_->answerRequests = false;
        monitor_->start();
        QTRY_COMPARE(server_->received().size(), 3);
        // The record event comes before either answer, and the answers come reversed.
        server_->sendEvent("RecordStateChanged", true);
        server_->respond("record", "GetRecordStatus", true);
        server_->respond("stream", "GetStreamStatus", true);
        // Now the record flag is off while the stream answer has set the stream flag. Had the
        // answers been matched by arrival instead of id, the two flags would still need to end up
        // this way round, so stream and record are tracked apart.
        server_->sendEvent("RecordStateChanged", false);
        QTest::qWait(100);
        QVERIFY(monitor_->isLive());  // the stream is still on
        QCOMPARE(record_.liveChanges, QList<bool>{true});
    }

    void dataFrameAndNonJsonTextKeepTheConnection() {
        monitor_->start();
        QTRY_COMPARE(server_->received().size(), 3);
        // The length is given because the first byte is NUL, where a C string would end.
        server_->sendBinary(QByteArray("\x00\x01{\"op\":5}", 11));
        server_->sendText(QStringLiteral("this is not JSON"));
        // From here on the text is valid JSON of the wrong shape: op as a string, d as an array,
        // then an array at the top level. They are skipped without closing the socket.
        server_->sendText(QStringLiteral(R"({"op":"5","d":{}})"));
        server_->sendText(QStringLiteral(R"({"op":5,"d":[]})"));
        server_->sendText(QStringLiteral("[1,2,3]"));
        // A proper event afterwards proves that the connection still works, and the count of one
        // that it is the same connection.
        server_->sendEvent("RecordStateChanged", true);
        QTRY_VERIFY(monitor_->isLive());
        QCOMPARE(monitor_->status(), Status::connected);
        QCOMPARE(server_->connections(), 1);
    }

    void passwordNeededWithoutOneStored() {
        server_->requireAuthentication = true;
        monitor_->start();
        QTRY_COMPARE(monitor_->status(), Status::needsPassword);
        QCOMPARE(monitor_->statusText(), QStringLiteral("OBS asks for a WebSocket password."));
        // 1001 is "going away": the monitor itself hangs up when it has no password to answer
        // with.
        QTRY_COMPARE(server_->lastCloseCode(), 1001);
        QVERIFY(server_->received().isEmpty());  // no Identify was sent

        // No reconnect storm: ticks look for a password but do not connect.
        const int reads = secrets_->readCalls();
        // While a password is missing, ticks go on but only read the secret store, once each:
        // three ticks, three more reads and still one connection.
        for (int i = 0; i < 3; ++i) {
            clock_->advance(OBSMonitor::tickInterval);
        }
        QTest::qWait(100);
        QCOMPARE(server_->connections(), 1);
        QCOMPARE(monitor_->status(), Status::needsPassword);
        QCOMPARE(secrets_->readCalls(), reads + 3);

        // An empty stored password is no password.
        Keychain(*secrets_).write(QString(), Keychain::obsAccount);
        // Storing a password notifies nobody; the next tick finds it and connects.
        clock_->advance(OBSMonitor::tickInterval);
        QCOMPARE(monitor_->status(), Status::needsPassword);

        Keychain(*secrets_).write(FakeOBSServer::password, Keychain::obsAccount);
        clock_->advance(OBSMonitor::tickInterval);
        QCOMPARE(monitor_->status(), Status::connecting);
        QTRY_COMPARE(monitor_->status(), Status::connected);
        // The first message received is the Identify of the second connection, since the first
        // connection ended without sending any.
        QCOMPARE(server_->received().first().value("d").toObject().value("authentication"),
                 FakeOBSServer::expectedAuthentication);
        QCOMPARE(record_.statuses, (QList<Status>{Status::connecting, Status::needsPassword,
                                                  Status::connecting, Status::connected}));
    }

    void wrongPasswordUntilReconnect() {
        server_->requireAuthentication = true;
        Keychain(*secrets_).write(QStringLiteral("not it"), Keychain::obsAccount);
        monitor_->start();
        // A refused password is a state of its own: the server closed with 4009 after the
        // Identify, whereas without a password no Identify is sent.
        QTRY_COMPARE(monitor_->status(), Status::wrongPassword);
        QCOMPARE(server_->lastCloseCode(), 4009);
        // Ticks do not try again after a refusal, as the same password would be refused again.
        // Only reconnect() leaves this state here.
        for (int i = 0; i < 3; ++i) {
            clock_->advance(OBSMonitor::tickInterval);
        }
        QTest::qWait(100);
        QCOMPARE(server_->connections(), 1);
        QCOMPARE(monitor_->status(), Status::wrongPassword);

        Keychain(*secrets_).write(FakeOBSServer::password, Keychain::obsAccount);
        record_.statuses.clear();
        monitor_->reconnect();
        // reconnect() drops back to notRunning at once. The clock is not advanced below, so the
        // new attempt does not wait for the next tick.
        QCOMPARE(monitor_->status(), Status::notRunning);
        QTRY_COMPARE(monitor_->status(), Status::connected);
        QCOMPARE(record_.statuses,
                 (QList<Status>{Status::notRunning, Status::connecting, Status::connected}));
        QCOMPARE(server_->connections(), 2);
    }

    void serverOffAlternatesWithConnecting() {
        // The port number is still in the defaults, but nobody listens there any more, so the
        // connection is refused.
        server_->close();
        monitor_->start();
        QCOMPARE(monitor_->status(), Status::connecting);
        QTRY_COMPARE(monitor_->status(), Status::unreachable);
        clock_->advance(OBSMonitor::tickInterval);
        QCOMPARE(monitor_->status(), Status::connecting);
        QTRY_COMPARE(monitor_->status(), Status::unreachable);
        // Each tick makes one new attempt. OBS is running throughout, so notRunning never appears
        // between the attempts.
        QCOMPARE(record_.statuses, (QList<Status>{Status::connecting, Status::unreachable,
                                                  Status::connecting, Status::unreachable}));
    }

    // A password accepted on an earlier connection says nothing about a later one that
    // never reached its Hello.
    void serverAwayAfterAnAcceptedPasswordIsUnreachable_data() {
        QTest::addColumn<bool>("obsRestarts");
        QTest::newRow("server turned off") << false;
        QTest::newRow("OBS restarts, server not listening yet") << true;
    }
    void serverAwayAfterAnAcceptedPasswordIsUnreachable() {
        QFETCH(bool, obsRestarts);
        server_->requireAuthentication = true;
        Keychain(*secrets_).write(FakeOBSServer::password, Keychain::obsAccount);
        monitor_->start();
        QTRY_COMPARE(monitor_->status(), Status::connected);
        // Read before close(), since a server that is not listening has no port to report. The
        // monitor still looks for OBS there.
        const quint16 port = server_->port();
        server_->close();
        if (obsRestarts) {
            // In this case the socket is left open by the server; it is the tick that sees OBS
            // gone and ends the watch on it.
            workspace_->setRunningApplications({});
            clock_->advance(OBSMonitor::tickInterval);
            QCOMPARE(monitor_->status(), Status::notRunning);
            workspace_->setRunningApplications({obs});
        } else {
            server_->dropClient(QWebSocketProtocol::CloseCodeGoingAway);
            QTRY_COMPARE(monitor_->status(), Status::unreachable);
        }
        clock_->advance(OBSMonitor::tickInterval);
        QCOMPARE(monitor_->status(), Status::connecting);
        // The point of the test: the password stored earlier must not turn a refused connection
        // into wrongPassword, which ticks would not retry.
        QTRY_COMPARE(monitor_->status(), Status::unreachable);

        // Retried, and connected once the server listens again.
        QVERIFY(server_->listen(port));
        clock_->advance(OBSMonitor::tickInterval);
        QTRY_COMPARE(monitor_->status(), Status::connected);
    }

    void serverDropWhileLiveIsUnreachableAndNotLive() {
        server_->recordActive = true;
        monitor_->start();
        QTRY_VERIFY(monitor_->isLive());
        server_->dropClient(QWebSocketProtocol::CloseCodeGoingAway);
        QTRY_COMPARE(monitor_->status(), Status::unreachable);
        // Without a connection the recording state is unknown, so it is reset and the callback is
        // told, though no event said that recording stopped.
        QVERIFY(!monitor_->isLive());
        QCOMPARE(record_.liveChanges, (QList<bool>{true, false}));
        // The next tick connects again.
        clock_->advance(OBSMonitor::tickInterval);
        QTRY_COMPARE(monitor_->status(), Status::connected);
    }

    void obsQuitsWhileLive() {
        server_->streamActive = true;
        monitor_->start();
        QTRY_VERIFY(monitor_->isLive());
        workspace_->setRunningApplications({});
        // The socket is still open, so the running applications decide here: the tick finds OBS
        // gone and ends the live state.
        clock_->advance(OBSMonitor::tickInterval);
        QCOMPARE(monitor_->status(), Status::notRunning);
        QVERIFY(!monitor_->isLive());
        QCOMPARE(record_.liveChanges, (QList<bool>{true, false}));
        QTRY_COMPARE(server_->lastCloseCode(), 1001);
    }

    void stopWhileConnected() {
        server_->recordActive = true;
        monitor_->start();
        QTRY_VERIFY(monitor_->isLive());
        monitor_->stop();
        // stop() works at once: status, live state and the pending wait are settled before it
        // returns. Only the close code has to travel over the socket.
        QCOMPARE(monitor_->status(), Status::off);
        QCOMPARE(monitor_->statusText(), QStringLiteral("Not watching OBS."));
        QVERIFY(!monitor_->isLive());
        QCOMPARE(clock_->pendingWaits(), 0);
        QTRY_COMPARE(server_->lastCloseCode(), 1001);

        // Started again, it begins with a tick.
        monitor_->start();
        // No clock advance is needed, because start() does its first check immediately.
        QCOMPARE(monitor_->status(), Status::connecting);
        QTRY_VERIFY(monitor_->isLive());
    }

    void reconnectWhileNotWatchingDoesNotConnect() {
        // reconnect() only restarts a watch that is running; it must not serve as a second
        // start().
        monitor_->reconnect();
        QTest::qWait(100);
        QCOMPARE(monitor_->status(), Status::off);
        QCOMPARE(server_->connections(), 0);
    }

    // Messages handled one by one, without a connection.
    void handle_data() {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("live");
        QTest::newRow("record event")
            << QStringList{R"({"op":5,"d":{"eventType":"RecordStateChanged","eventData":{"outputActive":true}}})"}
            << true;
        // JSON has one number type, so 5.0 is the same op as 5, while 5.5 below is not cut down to
        // 5.
        QTest::newRow("op as a whole double")
            << QStringList{R"({"op":5.0,"d":{"eventType":"StreamStateChanged","eventData":{"outputActive":true}}})"}
            << true;
        QTest::newRow("op fractional is ignored")
            << QStringList{R"({"op":5.5,"d":{"eventType":"StreamStateChanged","eventData":{"outputActive":true}}})"}
            << false;
        // The number 1 is not converted to true; a value that is no bool counts as inactive.
        QTest::newRow("outputActive not a bool is false")
            << QStringList{R"({"op":5,"d":{"eventType":"StreamStateChanged","eventData":{"outputActive":1}}})"}
            << false;
        QTest::newRow("event type compared exactly")
            << QStringList{R"({"op":5,"d":{"eventType":"streamstatechanged","eventData":{"outputActive":true}}})"}
            << false;
        QTest::newRow("stream response")
            << QStringList{R"({"op":7,"d":{"requestId":"stream","responseData":{"outputActive":true}}})"}
            << true;
        // Only "stream" and "record" are known ids, so an answer to anything else changes no flag.
        QTest::newRow("unknown request id")
            << QStringList{R"({"op":7,"d":{"requestId":"r1","responseData":{"outputActive":true}}})"}
            << false;
        // The first message makes the recording active, and the second, which has no responseData,
        // turns it off again. Ignoring the second would leave the monitor live.
        QTest::newRow("response without data is inactive")
            << QStringList{R"({"op":7,"d":{"requestId":"record","responseData":{"outputActive":true}}})",
                           R"({"op":7,"d":{"requestId":"record"}})"}
            << false;
        QTest::newRow("d missing") << QStringList{R"({"op":5})"} << false;
        QTest::newRow("unknown op") << QStringList{R"({"op":9,"d":{}})"} << false;
    }
    void handle() {
        QFETCH(QStringList, messages);
        QFETCH(bool, live);
        for (const QString& message : messages) {
            // Events and answers need no reply, so no socket is passed. The monitor was never
            // started, so nothing but these messages affects the result.
            monitor_->handle(message, nullptr);
        }
        QCOMPARE(monitor_->isLive(), live);
    }

    void helloAuthenticationShapes_data() {
        QTest::addColumn<QString>("hello");
        QTest::addColumn<Status>("status");
        QTest::newRow("challenge and salt, no password")
            << R"({"op":0,"d":{"authentication":{"challenge":"c","salt":"s"}}})"
            << Status::needsPassword;
        // Status::off means that the Hello asked for no password: the status keeps its initial
        // value because the monitor was not started.
        QTest::newRow("salt missing means no authentication")
            << R"({"op":0,"d":{"authentication":{"challenge":"c"}}})" << Status::off;
        // Both strings are there, but the number in "n" disqualifies the whole object, so it is
        // treated as if there were no authentication.
        QTest::newRow("not all strings means no authentication")
            << R"({"op":0,"d":{"authentication":{"challenge":"c","salt":"s","n":1}}})"
            << Status::off;
        QTest::newRow("authentication not an object")
            << R"({"op":0,"d":{"authentication":"cs"}})" << Status::off;
    }
    void helloAuthenticationShapes() {
        QFETCH(QString, hello);
        QFETCH(Status, status);
        // With no password stored, needsPassword is the sign that the challenge was recognised.
        monitor_->handle(hello, nullptr);
        QCOMPARE(monitor_->status(), status);
    }

private:
    std::unique_ptr<SimWorkspace> workspace_;
    std::unique_ptr<SimDefaults> defaults_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<SimSecretStore> secrets_;
    std::unique_ptr<FakeOBSServer> server_;
    // Declared after the services and the server, so it is destroyed before them should cleanup()
    // not have run.
    std::unique_ptr<OBSMonitor> monitor_;
    Recorder record_;
};

// No window is needed, but the sockets and the QTRY_ waits need the event loop this main provides.
QTEST_GUILESS_MAIN(TestOBSMonitor)
#include "tst_obsmonitor.moc"
