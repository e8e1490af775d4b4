// One instance per user: later launches hand their URLs over in order; other users are
// turned away by the folder's modes and, should those be opened, by peer credentials.
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "app/SingleInstance.h"

using namespace lk;

namespace {

constexpr uid_t nobody = 65534;

// A later launch: this binary run with --hand-off PATH URL…, optionally as another user.
int launch(const QString& path, const QStringList& urls, std::optional<uid_t> asUser = {}) {
    QProcess process;
    if (asUser) {
        process.setChildProcessModifier([uid = *asUser] {
            setgroups(0, nullptr);
            if (setgid(uid) != 0 || setuid(uid) != 0) {
                _exit(3);
            }
        });
    }
    process.start(QCoreApplication::applicationFilePath(), QStringList{"--hand-off", path} + urls);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    return process.exitCode();
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    QString path() const { return dir_->path() + "/run/larkspindle.socket"; }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    void withoutInstanceTheLaunchBecomesIt() {
        SingleInstance first(path());
        QVERIFY(!first.handOff({"larkspindle://scene/call"}));
        QCOMPARE(first.listen(), SingleInstance::Role::instance);
        QCOMPARE(QFileInfo(QFileInfo(path()).absolutePath()).permissions() & 0x0077, 0);
        SingleInstance second(path());
        QCOMPARE(second.listen(), SingleInstance::Role::anotherInstance);
    }

    void laterLaunchesHandOverTheirUrlsInOrder() {
        SingleInstance instance(path());
        QCOMPARE(instance.listen(), SingleInstance::Role::instance);
        QSignalSpy launched(&instance, &SingleInstance::launched);
        QCOMPARE(launch(path(), {"larkspindle://scene/focus/on?key=a", "larkspindle://scene/2"}),
                 0);
        QTRY_COMPARE(launched.size(), 1);
        QCOMPARE(launch(path(), {"larkspindle://scene/focus/off?key=a"}), 0);
        QCOMPARE(launch(path(), {}), 0);
        QTRY_COMPARE(launched.size(), 3);
        QCOMPARE(launched[0][0].toStringList(),
                 (QStringList{"larkspindle://scene/focus/on?key=a", "larkspindle://scene/2"}));
        QCOMPARE(launched[1][0].toStringList(), QStringList{"larkspindle://scene/focus/off?key=a"});
        QCOMPARE(launched[2][0].toStringList(), QStringList{});
    }

    void socketLeftByACrashIsReplaced() {
        // A crashed instance leaves its socket file with nobody listening on it.
        const QString folder = QFileInfo(path()).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path()).constData(), sizeof address.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(path()));
        SingleInstance instance(path());
        QCOMPARE(instance.listen(), SingleInstance::Role::instance);
        QSignalSpy launched(&instance, &SingleInstance::launched);
        QCOMPARE(launch(path(), {"larkspindle://scene/call"}), 0);
        QTRY_COMPARE(launched.size(), 1);
    }

    void oversizedHandOffIsDropped() {
        SingleInstance instance(path());
        QCOMPARE(instance.listen(), SingleInstance::Role::instance);
        QSignalSpy launched(&instance, &SingleInstance::launched);
        launch(path(), {QString(SingleInstance::maxMessageBytes + 10, 'x')});
        QCOMPARE(launch(path(), {"larkspindle://scene/call"}), 0);
        QTRY_COMPARE(launched.size(), 1);
        QCOMPARE(launched[0][0].toStringList(), QStringList{"larkspindle://scene/call"});
    }

    void folderOthersCanEnterIsNotUsed() {
        const QString folder = QFileInfo(path()).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        SingleInstance instance(path());
        QCOMPARE(instance.listen(), SingleInstance::Role::unavailable);
        // Nor are URLs, which carry the link key, handed to a socket there.
        QLocalServer planted;
        QVERIFY(planted.listen(path()));
        QVERIFY(!instance.handOff({"larkspindle://scene/call/on?key=secret"}));
    }

    void anotherUserCannotHandOff_data() {
        QTest::addColumn<bool>("openModes");
        QTest::newRow("private folder") << false;
        QTest::newRow("modes opened, peer credentials still checked") << true;
    }
    void anotherUserCannotHandOff() {
        QFETCH(bool, openModes);
        if (geteuid() != 0) {
            QSKIP("needs root to run a launch as another user");
        }
        SingleInstance instance(path());
        QCOMPARE(instance.listen(), SingleInstance::Role::instance);
        QSignalSpy launched(&instance, &SingleInstance::launched);
        if (openModes) {
            ::chmod(QFile::encodeName(dir_->path()).constData(), 0755);
            ::chmod(QFile::encodeName(QFileInfo(path()).absolutePath()).constData(), 0755);
            ::chmod(QFile::encodeName(path()).constData(), 0777);
        }
        const int foreign = launch(path(), {"larkspindle://scene/call/on?key=x"}, nobody);
        if (openModes) {
            ::chmod(QFile::encodeName(QFileInfo(path()).absolutePath()).constData(), 0700);
        }
        QCOMPARE(launch(path(), {"larkspindle://scene/mine"}), 0);
        QTRY_COMPARE(launched.size(), 1);
        QTest::qWait(100);
        QCOMPARE(launched.size(), 1);
        QCOMPARE(launched[0][0].toStringList(), QStringList{"larkspindle://scene/mine"});
        // It ran (0 or 1, not a start failure); with private modes it cannot even connect.
        QVERIFY(foreign == 0 || foreign == 1);
        if (!openModes) {
            QCOMPARE(foreign, 1);
        }
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == "--hand-off") {
        return SingleInstance(args[2]).handOff(args.mid(3)) ? 0 : 1;
    }
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
