// OBSMonitor against a real OBS Studio: connecting, following a recording the test starts and
// stops through OBS's own WebSocket, and (when the server has a password) the password from a
// real keyring, missing, wrong and right.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include "obs/Keychain.h"
#include "obs/OBSMonitor.h"
#include "platform/linux/desktop/LinuxAppCatalog.h"
#include "platform/linux/desktop/LinuxProcessInfo.h"
#include "platform/linux/desktop/LinuxWorkspace.h"
#include "platform/linux/secrets/KeychainSecretStore.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimDefaults.h"

using namespace lk;
using Status = OBSMonitor::Status;

namespace {

// Follows a running OBS with one OBSMonitor, taking the port and password from the environment.
// The monitor, workspace and keychain live through the whole run and the slots execute in
// declaration order, so each case starts from the state the last one left: password, connection,
// recordings, stop. Control is a second, independent client that starts and stops recordings,
// which the monitor has to notice over its own connection. What the monitor reports is collected
// in statuses_ and liveChanges_ and compared with exact lists.
constexpr int connectTimeoutMs = 15000;

// The test's own client of OBS, to start and stop recordings.
class Control {
public:
    bool open(quint16 port, const QString& password) {
        // Connected before the socket is opened, so the server's first message cannot be missed.
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
            messages_.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        socket_.setProxy(QNetworkProxy::NoProxy);
        socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        // If no hello comes, next() returns an empty object after 15 s and the handshake still
        // goes on; open() then fails in the second wait, after about 30 s in all.
        const QJsonObject hello = next(0);
        QJsonObject identify{{"rpcVersion", 1}, {"eventSubscriptions", 64}};
        const QJsonObject auth = hello.value("d").toObject().value("authentication").toObject();
        // The server sends this object only when it wants a password; without it `password` is
        // ignored.
        if (!auth.isEmpty()) {
            identify.insert("authentication",
                            OBSMonitor::authentication(password, auth.value("salt").toString(),
                                                       auth.value("challenge").toString()));
        }
        send({{"op", 1}, {"d", identify}});
        return !next(2).isEmpty();
    }

    // Sends a request and waits for its response; whether OBS says it succeeded.
    bool request(const QString& type) {
        // Ids run t1, t2 and so on, so a late response to an earlier request is not taken for this
        // one.
        const QString id = QStringLiteral("t%1").arg(++requests_);
        send({{"op", 6}, {"d", QJsonObject{{"requestType", type}, {"requestId", id}}}});
        const QJsonObject response =
            next(7, [&](const QJsonObject& d) { return d.value("requestId").toString() == id; });
        // Missing keys turn into empty objects and finally false, so a response that never came
        // counts as a failed request.
        return response.value("d")
            .toObject()
            .value("requestStatus")
            .toObject()
            .value("result")
            .toBool();
    }

    // Waits for the record output to reach `state` (e.g. OBS_WEBSOCKET_OUTPUT_STOPPED).
    bool waitForRecordState(const QString& state) {
        // The event may already have arrived while request() waited for its response; next() finds
        // it among the stored messages.
        return !next(5, [&](const QJsonObject& d) {
                    return d.value("eventType").toString() == "RecordStateChanged" &&
                           d.value("eventData").toObject().value("outputState").toString() == state;
                }).isEmpty();
    }

private:
    void send(const QJsonObject& message) {
        socket_.sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }

    // The first message (seen or still to come) with that op for which `match` holds.
    QJsonObject next(int op, const std::function<bool(const QJsonObject&)>& match = {}) {
        // Messages that do not match stay queued for a later call, so the order in which responses
        // and events arrive does not matter. A match is removed, so one event cannot satisfy two
        // waits.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < connectTimeoutMs) {
            for (qsizetype i = 0; i < messages_.size(); ++i) {
                const QJsonObject m = messages_.at(i);
                // The default of -1 matters: with 0, a message without an "op" would pass for the
                // hello, whose op is 0.
                if (m.value("op").toInt(-1) == op && (!match || match(m.value("d").toObject()))) {
                    messages_.removeAt(i);
                    return m;
                }
            }
            // Runs the event loop, which is what delivers new messages to the handler; a plain
            // sleep would leave the list unchanged until the timeout.
            QTest::qWait(10);
        }
        return {};
    }

    QWebSocket socket_;
    QList<QJsonObject> messages_;
    int requests_ = 0;
};

}  // namespace

class TestRealOBS : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("LK_OBS_PORT"),
                 "run under tools/keyring-session.sh tools/obs-session.sh");
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        port_ = static_cast<quint16>(qEnvironmentVariableIntValue("LK_OBS_PORT"));
        password_ = qEnvironmentVariable("LK_OBS_PASSWORD");
        defaults_.setValue(QStringLiteral("obsPort"), qint64{port_});
        // Clears a password left in the keyring, so the first connection attempt really finds
        // none.
        keychain_.write(QString(), Keychain::obsAccount);

        LinuxWorkspace::Options options;
        options.scanIntervalMs = 0;
        workspace_ = std::make_unique<LinuxWorkspace>(catalog_, process_, options);
        workspace_->rescan();
        monitor_ = std::make_unique<OBSMonitor>(*workspace_, defaults_, clock_, keychain_);
        // Each status is noted as it is signalled, so a brief one such as `connecting` is kept
        // even if polling would miss it.
        connect(monitor_.get(), &OBSMonitor::statusChanged, this,
                [this] { statuses_.append(monitor_->status()); });
        monitor_->setOnLiveChange([this](bool live) { liveChanges_.append(live); });
    }

    void cleanupTestCase() {
        // Destroyed by hand because its handlers append to statuses_ and liveChanges_, which are
        // declared after it and would otherwise be gone first.
        monitor_.reset();
        keychain_.write(QString(), Keychain::obsAccount);
    }

    void workspaceSeesOBSRunning() {
        bool found = false;
        for (const RunningApp& app : workspace_->runningApplications()) {
            found = found || app.bundleID == OBSMonitor::bundleID;
        }
        QVERIFY2(found, "the desktop workspace does not list OBS Studio");
    }

    void passwordMissingThenWrongThenRight() {
        // When skipped, the monitor has not been started yet; connects() does that.
        if (password_.isEmpty()) {
            QSKIP("this OBS asks for no password");
        }
        monitor_->start();
        QTRY_COMPARE_WITH_TIMEOUT(monitor_->status(), Status::needsPassword, connectTimeoutMs);
        // Ticks find no password: no new attempt.
        clock_.advance(OBSMonitor::tickInterval);
        QCOMPARE(monitor_->status(), Status::needsPassword);

        keychain_.write(QStringLiteral("not the password"), Keychain::obsAccount);
        // Ticks follow the manual clock, so this one happens now, finds the new password and
        // starts an attempt.
        clock_.advance(OBSMonitor::tickInterval);
        QTRY_COMPARE_WITH_TIMEOUT(monitor_->status(), Status::wrongPassword, connectTimeoutMs);
        clock_.advance(OBSMonitor::tickInterval);
        // The network runs in real time, unlike clock_: a retry with the refused password would
        // need this moment to show up as another status.
        QTest::qWait(300);
        QCOMPARE(monitor_->status(), Status::wrongPassword);

        keychain_.write(password_, Keychain::obsAccount);
        // Leaves only the changes caused by reconnect() for the exact comparison below.
        statuses_.clear();
        monitor_->reconnect();
        QTRY_COMPARE_WITH_TIMEOUT(monitor_->status(), Status::connected, connectTimeoutMs);
        QCOMPARE(statuses_,
                 (QList<Status>{Status::notRunning, Status::connecting, Status::connected}));
    }

    void connects() {
        // After the password case the monitor is already connected, and this second start must
        // leave it so; without a password this is the first start.
        monitor_->start();
        QTRY_COMPARE_WITH_TIMEOUT(monitor_->status(), Status::connected, connectTimeoutMs);
        QVERIFY(!monitor_->isLive());
        // Being not live at first is no change, so the callback must not have been called.
        QVERIFY(liveChanges_.isEmpty());
    }

    void recordingMakesItLive() {
        Control control;
        QVERIFY(control.open(port_, password_));
        QVERIFY(control.request(QStringLiteral("StartRecord")));
        QTRY_VERIFY_WITH_TIMEOUT(monitor_->isLive(), connectTimeoutMs);
        // Exactly one entry: a second report while the recording gets going would make it {true,
        // true}.
        QCOMPARE(liveChanges_, QList<bool>{true});
        // The stop is requested only once OBS has reported the start as complete.
        QVERIFY(control.waitForRecordState(QStringLiteral("OBS_WEBSOCKET_OUTPUT_STARTED")));

        QVERIFY(control.request(QStringLiteral("StopRecord")));
        QVERIFY(control.waitForRecordState(QStringLiteral("OBS_WEBSOCKET_OUTPUT_STOPPED")));
        QTRY_VERIFY_WITH_TIMEOUT(!monitor_->isLive(), connectTimeoutMs);
        QCOMPARE(liveChanges_, (QList<bool>{true, false}));
        QCOMPARE(monitor_->status(), Status::connected);
    }

    void alreadyRecordingIsLiveOnConnect() {
        Control control;
        QVERIFY(control.open(port_, password_));
        QVERIFY(control.request(QStringLiteral("StartRecord")));
        QVERIFY(control.waitForRecordState(QStringLiteral("OBS_WEBSOCKET_OUTPUT_STARTED")));
        QTRY_VERIFY_WITH_TIMEOUT(monitor_->isLive(), connectTimeoutMs);

        // A fresh connection learns it from the "record" response.
        monitor_->stop();
        // Cleared after stop(), so a change to not live reported by stopping is not counted with
        // the new connection's.
        liveChanges_.clear();
        monitor_->start();
        QTRY_VERIFY_WITH_TIMEOUT(monitor_->isLive(), connectTimeoutMs);
        QCOMPARE(liveChanges_, QList<bool>{true});

        // OBS outlives the test's connections, so the recording has to be ended here.
        QVERIFY(control.request(QStringLiteral("StopRecord")));
        QVERIFY(control.waitForRecordState(QStringLiteral("OBS_WEBSOCKET_OUTPUT_STOPPED")));
        QTRY_VERIFY_WITH_TIMEOUT(!monitor_->isLive(), connectTimeoutMs);
    }

    void stopCloses() {
        monitor_->stop();
        // Checked without waiting: stop() must take effect before it returns.
        QCOMPARE(monitor_->status(), Status::off);
        QVERIFY(!monitor_->isLive());
    }

private:
    quint16 port_ = 0;
    QString password_;
    SimDefaults defaults_;
    ManualClock clock_;
    KeychainSecretStore secrets_;
    Keychain keychain_{secrets_};
    LinuxAppCatalog catalog_{LinuxAppCatalog::Environment::current()};
    LinuxProcessInfo process_;
    std::unique_ptr<LinuxWorkspace> workspace_;
    std::unique_ptr<OBSMonitor> monitor_;
    QList<Status> statuses_;
    QList<bool> liveChanges_;
};

// Creates a QCoreApplication, so the test itself needs no display.
QTEST_GUILESS_MAIN(TestRealOBS)
#include "tst_e2e_obs.moc"
