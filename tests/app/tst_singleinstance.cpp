// One instance per user: later launches hand their command lines over in order and print the
// instance's reply; other users are turned away by the folder's modes and, should those be
// opened, by peer credentials on both ends.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>
#include <optional>

#include "ChildRun.h"
#include "app/SingleInstance.h"

using namespace lk;

namespace {

// Tests SingleInstance with real sockets and real child processes. The program plays two parts:
// main() runs the tests or, when started with --send or --raw, acts as a later launch through
// child() and reports by its exit status. A typical test calls listen() on an instance in its own
// process, gives it a handler with answer(), then starts children with send() or launch() and
// compares their status and output with what the handler stored in received_. Each test gets its
// own temporary folder, so no socket or lock is carried over.
constexpr uid_t nobody = 65534;

using test::ChildRun;

// A later launch: MODE PATH ARGUMENT…; --send goes through SingleInstance::send, --raw writes
// one line with no checks of its own.
ChildRun launch(const QString& mode, const QString& path, const QStringList& arguments,
                std::optional<uid_t> asUser = {}) {
    return test::runChild(QStringList{mode, path} + arguments, asUser);
}

ChildRun send(const QString& path, const QStringList& arguments) {
    return launch("--send", path, arguments);
}

// The child's side of launch().
int child(const QStringList& args) {
    const QString& path = args[2];
    if (args[1] == "--send") {
        const auto reply = SingleInstance(path).send(args.mid(3));
        if (!reply) {
            // 2 stands for no reply at all; when there is one, its own status is passed on
            // unchanged.
            return 2;
        }
        std::fputs(reply->out.toUtf8().constData(), stdout);
        std::fputs(reply->err.toUtf8().constData(), stderr);
        return reply->status;
    }
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(3000)) {
        return 2;
    }
    socket.write(args.value(3).toUtf8() + '\n');
    socket.waitForBytesWritten(3000);
    // The loop ends when the instance closes the connection or sends nothing for 3000 ms; the data
    // piles up in the socket for the one readAll() below. The exit status is 0 for a reply, 1 for
    // a connection without one and 2 for no connection.
    while (socket.waitForReadyRead(3000)) {
    }
    return socket.readAll().contains("status") ? 0 : 1;
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    QList<QStringList> received_;

    // The run folder does not exist yet after init(); the instance has to create it, except in
    // tests that make it themselves with a mode of their choice.
    QString path() const { return dir_->path() + "/run/larkspindle.socket"; }
    QString folder() const { return QFileInfo(path()).absolutePath(); }

    // The instance under test: records every command line and answers with its first word
    // as the status.
    void answer(SingleInstance& instance) {
        // A first word that is no number, or no word at all, gives status 0, since toInt() returns
        // 0 when it fails: {"1", "volume"} answers 1 and {} answers 0. The é checks that the text
        // survives the trip as UTF-8.
        instance.setHandler([this](const QStringList& arguments) {
            received_ << arguments;
            return SingleInstance::Reply{arguments.value(0).toInt(),
                                         "out:" + arguments.join(',') + "\n", "err:é\n"};
        });
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        received_.clear();
    }

    void withoutInstanceTheLaunchBecomesIt() {
        SingleInstance first(path());
        QVERIFY(!first.send({"larkspindle://scene/call"}));
        QVERIFY(!first.anotherHoldsLock());
        QCOMPARE(first.listen(), SingleInstance::Role::instance);
        // Qt keeps permissions as one hex digit per class, so 0x0077 covers group and others:
        // neither may have any access.
        QCOMPARE(QFileInfo(folder()).permissions() & 0x0077, 0);
        SingleInstance second(path());
        QVERIFY(second.anotherHoldsLock());
        QCOMPARE(second.listen(), SingleInstance::Role::anotherInstance);
    }

    void laterLaunchesGetTheInstancesReplyInOrder() {
        SingleInstance instance(path());
        QCOMPARE(instance.listen(), SingleInstance::Role::instance);
        answer(instance);
        // A raw request ends at a newline, so the one inside the last argument shows that
        // arguments reach the handler whole and are not cut there.
        const ChildRun first = send(path(), {"0", "larkspindle://scene/focus/on?key=a", "a\nb"});
        QCOMPARE(first.status, 0);
        QCOMPARE(first.out, "out:0,larkspindle://scene/focus/on?key=a,a\nb\n");
        QCOMPARE(first.err, "err:é\n");
        QCOMPARE(send(path(), {"1", "volume"}).status, 1);
        QCOMPARE(send(path(), {}).status, 0);
        QCOMPARE(received_,
                 (QList<QStringList>{
                     {"0", "larkspindle://scene/focus/on?key=a", "a\nb"}, {"1", "volume"}, {}}));
    }

    void socketLeftByACrashIsReplaced() {
        // A crashed instance leaves its socket file with nobody listening on it.
        QVERIFY(QDir().mkpath(folder()));
        ::chmod(QFile::encodeName(folder()).constData(), 0700);
        // bind() creates the socket file and close() does not remove it; as listen() is never
        // called on it, a connection to it is refused.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path()).constData(), sizeof address.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(path()));
        SingleInstance stale(path());
        QVERIFY(!stale.send({"list"}));
        SingleInstance instance(path());
        QCOMPARE(instance.listen(), SingleInstance::Role::instance);
        answer(instance);
        QCOMPARE(send(path(), {"0"}).status, 0);
        QCOMPARE(received_.size(), 1);
    }

    // Requests the instance cannot take are dropped unanswered, and it serves the next one.
    void badRequestsAreDropped_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("request");
        // The filler alone is maxMessageBytes long, so the JSON around it takes the request past
        // the limit.
        QTest::newRow("oversized")
            << "--raw"
            << "{\"arguments\":[\"" + QString(SingleInstance::maxMessageBytes, 'x') + "\"]}";
        QTest::newRow("not JSON") << "--raw"
                                  << "larkspindle://scene/call";
        QTest::newRow("arguments not strings") << "--raw"
                                               << R"({"arguments":[1,2]})";
        QTest::newRow("no arguments") << "--raw"
                                      << R"({"verb":"list"})";
    }
    void badRequestsAreDropped() {
        QFETCH(QString, mode);
        QFETCH(QString, request);
        SingleInstance instance(path());
        QCOMPARE(instance.listen(), SingleInstance::Role::instance);
        answer(instance);
        QCOMPARE(launch(mode, path(), {request}).status, 1);  // connected, no reply
        QVERIFY(received_.isEmpty());
        QCOMPARE(send(path(), {"0", "list"}).status, 0);
        QCOMPARE(received_, (QList<QStringList>{{"0", "list"}}));
    }

    void commandLineTooLongIsRefusedBeforeSending() {
        SingleInstance sender(path());
        // Nothing listens in this test, so the reply can only come from send() itself; an empty
        // result would look the same as finding no instance.
        const auto reply = sender.send({QString(SingleInstance::maxMessageBytes, 'x')});
        QVERIFY(reply);
        QCOMPARE(reply->status, 1);
        QCOMPARE(reply->err, "larkspindle: the command line is too long\n");
    }

    void instanceWithoutHandlerSaysItIsStarting() {
        SingleInstance instance(path());
        QCOMPARE(instance.listen(), SingleInstance::Role::instance);
        // The launch gets a real reply with status 1, not the 2 that child() returns when no
        // instance answers.
        const ChildRun early = send(path(), {"list"});
        QCOMPARE(early.status, 1);
        QCOMPARE(early.err, "Larkspindle is still starting.\n");
    }

    void folderOthersCanEnterIsNotUsed() {
        QVERIFY(QDir().mkpath(folder()));
        ::chmod(QFile::encodeName(folder()).constData(), 0755);
        SingleInstance instance(path());
        QCOMPARE(instance.listen(), SingleInstance::Role::unavailable);
        // Nor are URLs, which carry the link key, sent to a socket there.
        QLocalServer planted;
        QVERIFY(planted.listen(path()));
        // planted never answers, so an empty result alone could also mean a request that was sent
        // in vain; the spy looks for the connection itself.
        QSignalSpy connected(&planted, &QLocalServer::newConnection);
        QVERIFY(!instance.send({"larkspindle://scene/call/on?key=secret"}, 500));
        QCOMPARE(connected.size(), 0);
    }

    void anotherUserCannotSend_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("openModes");
        QTest::addColumn<int>("expected");
        QTest::newRow("private folder") << "--send" << false << 2;
        // With the modes opened by mistake, each end checks the other's credentials.
        QTest::newRow("modes opened: the sender refuses a foreign instance")
            << "--send" << true << 2;
        // --raw does get its connection, and status 1 says that no reply came back. In the row
        // above, --send gives up on its own side and ends with 2.
        QTest::newRow("modes opened: the instance refuses a foreign sender")
            << "--raw" << true << 1;
    }
    void anotherUserCannotSend() {
        QFETCH(QString, mode);
        QFETCH(bool, openModes);
        QFETCH(int, expected);
        if (geteuid() != 0) {
            QSKIP("needs root to run a launch as another user");
        }
        SingleInstance instance(path());
        QCOMPARE(instance.listen(), SingleInstance::Role::instance);
        answer(instance);
        if (openModes) {
            ::chmod(QFile::encodeName(dir_->path()).constData(), 0755);
            ::chmod(QFile::encodeName(folder()).constData(), 0755);
            ::chmod(QFile::encodeName(path()).constData(), 0777);
        }
        // The request is well formed, so under --raw only the sender's identity is left as a
        // reason to drop it.
        const ChildRun foreign = launch(mode, path(), {R"({"arguments":["mute","x"]})"}, nobody);
        QCOMPARE(foreign.status, expected);
        QVERIFY(received_.isEmpty());
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Decided before QTest sees the arguments, as it would reject --send and --raw as unknown
    // options. The size check keeps args[2] in child() in range.
    if (args.size() >= 3 && (args[1] == "--send" || args[1] == "--raw")) {
        return child(args);
    }
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
