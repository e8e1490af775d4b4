// Finding a sandboxed pulse client's host pid among the processes of a /proc-shaped folder.
#include <QtTest>

#include "platform/linux/pipewire/SandboxPid.h"

using namespace lk;

namespace {

// pid → (binary path, NSpid line); kernel threads have no exe link.
struct FakeProc {
    QTemporaryDir dir;
    void add(int pid, const QString& exe, const QByteArray& nspid) {
        const QString folder = dir.path() + u'/' + QString::number(pid);
        QVERIFY(QDir().mkpath(folder));
        if (!exe.isEmpty()) {
            QVERIFY(QFile::link(exe, folder + "/exe"));
        }
        QFile status(folder + "/status");
        QVERIFY(status.open(QIODevice::WriteOnly));
        status.write("Name:\tx\nNSpid:\t" + nspid + "\nPPid:\t1\n");
    }
};

}  // namespace

class TestSandboxPid : public QObject {
    Q_OBJECT

private slots:
    void hostPid_data() {
        QTest::addColumn<int>("reported");
        QTest::addColumn<QString>("binary");
        QTest::addColumn<std::optional<std::int32_t>>("expected");
        // 2: a kernel thread on the host; 4100: a host paplay; 5000 and 5100 sandboxes whose
        // player is their pid 2; 5200 a sandbox running another program as its pid 2.
        QTest::newRow("a host process is itself")
            << 4100 << "pacat" << std::optional<std::int32_t>();
        QTest::newRow("the one sandbox running it")
            << 2 << "lk-player" << std::optional<std::int32_t>(5100);
        QTest::newRow("two sandboxes alike cannot be told apart")
            << 2 << "pacat" << std::optional<std::int32_t>();
        QTest::newRow("no sandbox runs that program")
            << 2 << "mpv" << std::optional<std::int32_t>();
        QTest::newRow("no such inner pid") << 7 << "lk-player" << std::optional<std::int32_t>();
    }
    void hostPid() {
        QFETCH(int, reported);
        QFETCH(QString, binary);
        QFETCH(std::optional<std::int32_t>, expected);
        FakeProc proc;
        proc.add(2, {}, "2");
        proc.add(4100, "/usr/bin/pacat", "4100");
        proc.add(5000, "/usr/bin/pacat", "5000\t2");
        proc.add(5100, "/tmp/lk-player", "5100\t2");
        proc.add(5200, "/usr/bin/pacat", "5200\t2");
        proc.add(5300, "/usr/bin/bwrap", "5300\t1");
        QCOMPARE(SandboxPid::hostPid(proc.dir.path(), reported, binary), expected);
    }
};

QTEST_GUILESS_MAIN(TestSandboxPid)
#include "tst_sandboxpid.moc"
